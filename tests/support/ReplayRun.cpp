#include "support/ReplayRun.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Replay.h"

// With QUORVEL4_RECORD_SCRIPTS=DIR every script the tests run is kept in DIR,
// one file per distinct script: a first line "#!" followed by the replay
// tool's arguments, each after a tab, then the script. The browser build's replay is checked
// against the native one on them.
namespace {

const char* RecordDir()
{
    const char* dir = std::getenv("QUORVEL4_RECORD_SCRIPTS");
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
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : content)
        hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.txt", static_cast<unsigned long long>(hash));
    const std::string path = dir + std::string(name);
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

static std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TTempDir::TTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel4-test-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        Dir = pattern;
}

TTempDir::~TTempDir()
{
    if (!Dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
}

std::string TTempDir::Write(const std::string& name, const std::string& content) const
{
    const std::string path = File(name);
    std::ofstream f(path, std::ios::binary);
    f << content;
    return path;
}

TReplayResult ReplayProgram(const std::string& script, const std::string& args)
{
    std::vector<std::string> words;
    std::istringstream in(args);
    for (std::string w; in >> w;)
        words.push_back(w);
    return ReplayProgram(script, words);
}

TReplayResult ReplayProgram(const std::string& script, const std::vector<std::string>& args)
{
    RecordScript(args, script);
    TTempDir dir;
    if (dir.Path().empty())
        return {99, "", "no temporary folder"};
    const std::string in = dir.Write("script", script), out = dir.File("out"), err = dir.File("err");
    std::vector<char*> argv;
    std::string program = QUORVEL4_REPLAY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int fdIn = open(in.c_str(), O_RDONLY);
        const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0 || dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0 || dup2(fdErr, 2) < 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    TReplayResult r;
    int raw = 0;
    if (pid < 0 || waitpid(pid, &raw, 0) != pid)
        return {99, "", "could not run the replay program"};
    r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.Out = ReadFile(out);
    r.Err = ReadFile(err);
    return r;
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
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == marker)
            last = static_cast<long>(i);
    if (last < 0)
        return {};
    return std::vector<std::string>(lines.begin() + last + 1, lines.end());
}
