// libFuzzer target: arbitrary bytes through the replay tool's entry point,
// RunReplayScript, checking its output contract on every input.
//
// Input: two bytes of client width and two of client height (big-endian,
// each taken modulo its cap, plus one), then the script. An input shorter
// than four bytes is the empty script at 700 x 560.
//
// Each input must stay fast: the script is cut after a few `idle` lines
// (ScriptBudget.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>

#include "ScriptBudget.h"
#include "app/Replay.h"

namespace {

// Wider than the widest time plot that still finishes in open loop with the
// spring at its end, so that failing time plots are reached too.
constexpr int MaxWidth = 25000;
constexpr int MaxHeight = 4000;
// The draw log is not kept: only its contract with the caller is checked.
class TDiscard : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

[[noreturn]] void Broken(const char* what, int status, const std::string& err)
{
    std::fprintf(stderr, "replay contract broken: %s (status %d, error text \"%s\")\n", what, status, err.c_str());
    std::abort();
}

// Status 0 with no error text, or status 2 with one printable line
// "line N: reason" whose N is a line of the script or the one after it.
void CheckContract(int status, const std::string& err, const std::string& script)
{
    if (status == ReplayDone) {
        if (!err.empty())
            Broken("error text on success", status, err);
        return;
    }
    if (status != ReplayBadScript)
        Broken("an unexpected status", status, err);
    if (err.size() < 2 || err.find('\n') != err.size() - 1)
        Broken("not exactly one line", status, err);
    for (std::size_t i = 0; i + 1 < err.size(); ++i)
        if (static_cast<unsigned char>(err[i]) < 0x20 || static_cast<unsigned char>(err[i]) > 0x7E)
            Broken("an unprintable character", status, err);
    if (err.compare(0, 5, "line ") != 0)
        Broken("no \"line \" at the start", status, err);
    std::size_t i = 5;
    long long number = 0;
    while (i < err.size() && err[i] >= '0' && err[i] <= '9' && number < 1000000000LL)
        number = number * 10 + (err[i++] - '0');
    if (i == 5 || err.compare(i, 2, ": ") != 0 || i + 2 >= err.size() - 1)
        Broken("not \"line N: reason\"", status, err);
    long long lines = 0;
    for (char c : script)
        lines += c == '\n';
    if (number < 1 || number > lines + 1)
        Broken("a line number outside the script", status, err);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int width = 700, height = 560;
    std::string script;
    if (size >= 4) {
        width = 1 + (data[0] << 8 | data[1]) % MaxWidth;
        height = 1 + (data[2] << 8 | data[3]) % MaxHeight;
        script = WithinBudget(std::string(reinterpret_cast<const char*>(data) + 4, size - 4), width);
    }
    std::istringstream in(script);
    TDiscard sink;
    std::ostream out(&sink);
    std::ostringstream err;
    const int status = RunReplayScript(width, height, in, out, err);
    CheckContract(status, err.str(), script);
    return 0;
}
