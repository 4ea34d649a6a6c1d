// libFuzzer target: quorvel4-replay --png as a user runs it, the session
// drawn in the program's window on Qt's offscreen platform, with a few of
// the environment's variables taken from the input, and long sessions.
//
// Input: byte 0 picks QT_SCALE_FACTOR (ScaleFactors: 0 leaves it unset),
// byte 1 QT_SCALE_FACTOR_ROUNDING_POLICY (RoundingPolicies) and, in its top
// bit, --csv as well; bytes 2-3 and 4-5 the client's width and height
// (big-endian, each the size minus one modulo its cap), then the script (up to
// a few hundred `idle` lines, ScriptBudget.h), given as the file "script" in
// a scratch folder that is the current folder while the input runs.
// Checked: the status is 0, 2 or 3; nothing on standard error with 0, else
// one line; with 0 the PNG is under its name and decodes, the CSV too when
// asked for; nothing else is left in the folder (no temporary file).
#include <QImage>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ScratchFolder.h"
#include "ScriptBudget.h"
#include "replay/ReplayTool.h"

namespace {

namespace fs = std::filesystem;

// Within what the program takes: the window at twice its size at most.
const char* const ScaleFactors[] = {"1", "1.25", "1.5", "2", "0.75", "0.5", "1.333", "1.75"};
const char* const RoundingPolicies[] = {"Round", "Ceil", "Floor", "RoundPreferFloor", "PassThrough"};
constexpr int MaxWidth = 1600, MaxHeight = 1200;

[[noreturn]] void Broken(const std::string& what, const std::string& detail = "")
{
    std::fprintf(stderr, "replay picture contract broken: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

std::set<std::string> Entries()
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
        names.insert(e.path().filename().string());
    return names;
}

void CheckMessages(int status, const std::string& err)
{
    if (status != 0 && status != 2 && status != 3)
        Broken("an unexpected status " + std::to_string(status), err);
    if (status == 0) {
        if (!err.empty())
            Broken("error text on success", err);
        return;
    }
    if (err.empty() || err.back() != '\n')
        Broken("no reason given, or not ending its line", err);
    if (err.find('\n') != err.size() - 1)
        Broken("not one line", err);
    if (err.rfind("quorvel4-replay: ", 0) != 0 && err.rfind("line ", 0) != 0)
        Broken("a message without the tool's name or a line number", err);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    const TInScratch inScratch("quorvel4-gui-fuzz");
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(".", ignored))
        fs::remove_all(e.path(), ignored);

    const unsigned scale = data[0] % (std::size(ScaleFactors) + 1);
    const bool csv = data[1] & 0x80;
    const int width = 1 + (data[2] << 8 | data[3]) % MaxWidth;
    const int height = 1 + (data[4] << 8 | data[5]) % MaxHeight;
    const std::string script =
        WithinBudget(std::string(reinterpret_cast<const char*>(data) + 6, size - 6), width);
    {
        std::ofstream f("script", std::ios::binary);
        f << script;
    }
    if (scale)
        setenv("QT_SCALE_FACTOR", ScaleFactors[scale - 1], 1);
    setenv("QT_SCALE_FACTOR_ROUNDING_POLICY", RoundingPolicies[(data[1] & 0x7f) % std::size(RoundingPolicies)], 1);

    std::vector<std::string> args = {"quorvel4-replay", "--client", std::to_string(width) + "x" + std::to_string(height),
                                     "--png", "window.png"};
    if (csv) {
        args.push_back("--csv");
        args.push_back("data.csv");
    }
    args.push_back("script");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The draw log to /dev/null, the messages caught.
    const int savedOut = dup(STDOUT_FILENO);
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(out, STDOUT_FILENO);
    ::close(out);
    std::ostringstream err;
    std::streambuf* const cerrBuffer = std::cerr.rdbuf(err.rdbuf());
    const int status = ReplayToolMain(static_cast<int>(args.size()), argv.data());
    std::cerr.rdbuf(cerrBuffer);
    std::cerr.clear();
    dup2(savedOut, STDOUT_FILENO);
    ::close(savedOut);
    unsetenv("QT_SCALE_FACTOR");
    unsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");

    CheckMessages(status, err.str());
    std::set<std::string> expected = {"script"};
    if (status == 0) {
        expected.insert("window.png");
        if (QImage(QStringLiteral("window.png")).isNull())
            Broken("the picture does not decode", "client " + args[2]);
        if (csv) {
            expected.insert("data.csv");
            if (fs::file_size("data.csv", ignored) == 0)
                Broken("an empty data file");
        }
    }
    if (Entries() != expected)
        Broken("files left that should not be", err.str());
    return 0;
}
