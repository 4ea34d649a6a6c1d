/*
 * Runs replay scripts for the tests and picks lines out of what they print. Replay works in this
 * process over string streams, while ReplayProgram starts the separate program with the script as
 * its input. When a recording folder is set, ReplayProgram stores its script before the run, and a
 * hook set during static initialisation stores the scripts of sessions reported to it.
 */
#include "support/ReplayRun.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Replay.h"
#include "support/ProcessRun.h"

// With QUORVEL4_RECORD_SCRIPTS=DIR every script the tests run is kept in DIR,
// one file per distinct script: a first line "#!" followed by the replay
// tool's arguments, each after a tab, then the script. The browser build's replay is checked
// against the native one on them.
namespace {

const char* RecordDir()
{
    const char* dir = std::getenv("QUORVEL4_RECORD_SCRIPTS");
    // A variable set to an empty string counts as unset.
    return dir && *dir ? dir : nullptr;
}

void RecordScript(const std::vector<std::string>& args, const std::string& script)
{
    const char* dir = RecordDir();
    if (!dir)
        return;
    std::string content = "#!";
    for (const std::string& a : args)
        content += "\t" + a;
    content += "\n" + script;
    // The hash covers arguments and script together, so one script at two client sizes gives two
    // files, while an exact repeat replaces its equal.
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : content)
        hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.txt", static_cast<unsigned long long>(hash));
    const std::string path = dir + std::string(name);
    // The process id keeps test processes running at once off each other's partial file. The inner
    // block closes the stream before the rename, so the final name only appears once writing has
    // ended.
    const std::string partial = path + ".part" + std::to_string(getpid());
    {
        std::ofstream f(partial, std::ios::binary);
        f << content;
    }
    std::rename(partial.c_str(), path.c_str());
}

void RecordSession(int width, int height, const std::string& script)
{
    RecordScript({"--client", std::to_string(width) + "x" + std::to_string(height)}, script);
}

// Exists for its initialiser's side effect; the value itself means nothing.
[[maybe_unused]] const bool Recording = [] {
    if (RecordDir())
        OnReplaySessionEnd = RecordSession;
    return true;
}();

} // namespace

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string RunLines(TReplaySession& session, const std::string& script)
{
    // Stops at the first refusal; the effects of earlier lines stay in the session.
    for (const std::string& line : SplitLines(script))
        if (std::string reason = session.Execute(line); !reason.empty())
            return line + ": " + reason;
    return "";
}

std::vector<std::string> TReplayResult::Lines() const { return SplitLines(Out); }

TReplayResult Replay(const std::string& script, int width, int height)
{
    std::istringstream in(script);
    std::ostringstream out, err;
    TReplayResult r;
    r.Status = RunReplayScript(width, height, in, out, err);
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

TReplayResult ReplayProgram(const std::string& script, const std::string& args)
{
    std::vector<std::string> words;
    std::istringstream in(args);
    // Splits at any run of whitespace, so an argument holding a space needs the vector overload.
    for (std::string w; in >> w;)
        words.push_back(w);
    return ReplayProgram(script, words);
}

TReplayResult ReplayProgram(const std::string& script, const std::vector<std::string>& args)
{
    RecordScript(args, script);
    TProcessRun run;
    run.Args = {QUORVEL4_REPLAY};
    run.Args.insert(run.Args.end(), args.begin(), args.end());
    run.InputText = script;
    const TProcessResult p = RunProcess(run);
    // A run ended by a signal gets 128 plus its number, as in a shell: signal 6 gives 134.
    return {p.Exited ? p.Status : 128 + p.Signal, p.Out, p.Err};
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

long FindLine(const std::vector<std::string>& lines, const std::string& line, std::size_t from)
{
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line)
            return static_cast<long>(i);
    return -1;
}

std::vector<std::string> After(const std::vector<std::string>& lines, const std::string& marker)
{
    long last = -1;
    // Runs to the end so that the last match wins: for a, m, b, m, c and marker m, last is 3 and
    // only c is returned.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == marker)
            last = static_cast<long>(i);
    if (last < 0)
        return {};
    return std::vector<std::string>(lines.begin() + last + 1, lines.end());
}
