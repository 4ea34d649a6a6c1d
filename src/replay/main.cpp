// quorvel4-replay --client WIDTHxHEIGHT [--png FILE] [SCRIPT]
// Runs the program's start-up and a script of user operations against
// recording surfaces and prints what is drawn, one line per event; with
// --png it also saves what the window shows at the end as a PNG.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "app/Replay.h"
#ifdef QUORVEL4_HAVE_GUI
#include "app/ReplayPicture.h"
#endif

static int Usage(const char* message)
{
    std::cout.flush();
    std::cerr << "quorvel4-replay: " << message << "\n"
              << "usage: quorvel4-replay --client WIDTHxHEIGHT [--png FILE] [SCRIPT]\n";
    return 2;
}

static int Run(int width, int height, std::istream& script, const char* pngPath)
{
#ifdef QUORVEL4_HAVE_GUI
    if (pngPath)
        return RunReplayToPng(width, height, script, std::cout, std::cerr, pngPath);
#else
    (void)pngPath;
#endif
    return RunReplayScript(width, height, script, std::cout, std::cerr);
}

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    bool haveClient = false;
    const char* scriptPath = nullptr;
    const char* pngPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--client") == 0) {
            if (i + 1 >= argc)
                return Usage("--client needs WIDTHxHEIGHT");
            if (!ParseClientSize(argv[++i], width, height))
                return Usage("--client needs WIDTHxHEIGHT with two positive integers");
            haveClient = true;
        } else if (std::strcmp(argv[i], "--png") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return Usage("--png needs a FILE");
            pngPath = argv[++i];
        } else if (scriptPath == nullptr && argv[i][0] != '-') {
            scriptPath = argv[i];
        } else {
            return Usage((std::string("unexpected argument ") + argv[i]).c_str());
        }
    }
    if (!haveClient)
        return Usage("--client WIDTHxHEIGHT is required");
#ifndef QUORVEL4_HAVE_GUI
    if (pngPath) {
        std::cerr << "quorvel4-replay: --png needs a build with the GUI (Qt); this one has none\n";
        return 2;
    }
#endif

    std::ios::sync_with_stdio(false);
    if (scriptPath) {
        std::ifstream file(scriptPath, std::ios::binary);
        if (!file)
            return Usage((std::string("cannot open ") + scriptPath).c_str());
        return Run(width, height, file, pngPath);
    }
    return Run(width, height, std::cin, pngPath);
}
