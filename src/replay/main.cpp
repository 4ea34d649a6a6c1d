// quorvel4-replay --client WIDTHxHEIGHT [SCRIPT]
// Runs the program's start-up and a script of user operations against
// recording surfaces and prints what is drawn, one line per event.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "app/Replay.h"

static int Usage(const char* message)
{
    std::cout.flush();
    std::cerr << "quorvel4-replay: " << message << "\n"
              << "usage: quorvel4-replay --client WIDTHxHEIGHT [SCRIPT]\n";
    return 2;
}

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    bool haveClient = false;
    const char* scriptPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--client") == 0) {
            if (i + 1 >= argc)
                return Usage("--client needs WIDTHxHEIGHT");
            if (!ParseClientSize(argv[++i], width, height))
                return Usage("--client needs WIDTHxHEIGHT with two positive integers");
            haveClient = true;
        } else if (scriptPath == nullptr && argv[i][0] != '-') {
            scriptPath = argv[i];
        } else {
            return Usage((std::string("unexpected argument ") + argv[i]).c_str());
        }
    }
    if (!haveClient)
        return Usage("--client WIDTHxHEIGHT is required");

    std::ios::sync_with_stdio(false);
    if (scriptPath) {
        std::ifstream file(scriptPath, std::ios::binary);
        if (!file)
            return Usage((std::string("cannot open ") + scriptPath).c_str());
        return RunReplayScript(width, height, file, std::cout, std::cerr);
    }
    return RunReplayScript(width, height, std::cin, std::cout, std::cerr);
}
