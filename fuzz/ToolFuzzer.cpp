// libFuzzer target: the replay tool as a user runs it, its command line and
// the files it reads and writes, in two modes chosen by the first byte.
//
// Mode 0 (even first byte), the tool: up to eight NUL-separated words are the
// arguments of quorvel4-replay (ReplayToolMain), then, after a double NUL, the
// script: the file "script" holds it and standard input reads it. The words
// can name the fixtures of a scratch folder that is the current folder
// (OutputFixtures below: a folder, a file, a read-only file, links, a hard
// link). Bit 1 of the
// first byte sends standard output to /dev/full, bit 2 closes it. Checked:
// the status is 0, 2 or 3; nothing on standard error with 0, else one line
// ("quorvel4-replay: ..." or "line N: ...", plus "usage: ..." after a usage
// message), printable but for the bytes of file names; no file left besides
// the fixtures and, with status 0, the files the output options named; no
// temporary file left anywhere; a fixture changed only by a run that
// succeeded and named it.
//
// Mode 1 (odd first byte), the atomic writer: the name (up to a NUL, kept in
// the scratch folder) and the content after it go through TAtomicFile, bit 1
// choosing TSpecialFiles::WriteDirectly; a FIFO among the fixtures (with
// Refuse only: WriteDirectly would wait for a reader, as it should). Checked:
// Create never blocks, a failed Create or Write changes nothing, a commit
// leaves the content under the name (a link still a link, the other name of a
// hard link unchanged), and no temporary file stays.
//
// Output options: the options whose next word is a file the tool writes.
// Add an option here when the tool gains one (and its seeds to corpus-tool/).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ScratchFolder.h"
#include "ScriptBudget.h"
#include "app/OutputFormats.h"
#include "app/Replay.h"
#include "common/AtomicFile.h"
#include "replay/ReplayTool.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t MaxWords = 8;

[[noreturn]] void Broken(const std::string& what, const std::string& detail = "")
{
    std::fprintf(stderr, "replay tool contract broken: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

// The scratch folder's name (ScratchFolder.h).
constexpr const char* ScratchName = "quorvel4-tool-fuzz";

void WriteFile(const std::string& name, const std::string& content)
{
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f << content;
}

// The fixtures, made afresh for every input.
void MakeFixtures(const std::string& script, bool fifo)
{
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(ScratchFolder(ScratchName), ignored))
        fs::remove_all(e.path(), ignored);
    WriteFile("script", script);
    fs::create_directory("dir");
    WriteFile("dir/inner", "inner");
    WriteFile("text", "text");
    WriteFile("hard", "hard");
    WriteFile("locked", "locked");
    (void)chmod("locked", 0444);
    (void)link("hard", "hard2");
    (void)symlink("text", "link");
    (void)symlink("made", "dangling");
    (void)symlink("dir/inner", "deep");
    (void)symlink("loop", "loop");
    if (fifo)
        (void)mkfifo("fifo", 0600);
}

// Every entry of the scratch folder and of its sub-folder: the link's target
// for a link, the content for a file, "folder" and "fifo".
std::map<std::string, std::string> Snapshot()
{
    std::map<std::string, std::string> state;
    for (const char* folder : {".", "dir"}) {
        std::error_code error;
        for (const auto& e : fs::directory_iterator(folder, error)) {
            const std::string name = (std::string(folder) == "." ? "" : std::string(folder) + "/") +
                                     e.path().filename().string();
            struct stat info;
            if (lstat(name.c_str(), &info) != 0)
                continue;
            if (S_ISLNK(info.st_mode)) {
                state[name] = "link to " + fs::read_symlink(name, error).string();
            } else if (S_ISDIR(info.st_mode)) {
                state[name] = "folder";
            } else if (S_ISFIFO(info.st_mode)) {
                state[name] = "fifo";
            } else {
                std::ifstream f(name, std::ios::binary);
                std::ostringstream s;
                s << f.rdbuf();
                state[name] = "file " + s.str();
            }
        }
    }
    return state;
}

bool IsTemporary(const std::string& name)
{
    const std::string base = fs::path(name).filename().string();
    return base.size() > 4 && base[0] == '.' && base.compare(base.size() - 4, 4, ".tmp") == 0;
}

void NoTemporaryFiles(const std::map<std::string, std::string>& state)
{
    for (const auto& [name, what] : state)
        if (IsTemporary(name))
            Broken("a temporary file was left", name);
}

// Standard error: empty with status 0, else one line (with a usage line
// after it for a usage message), no control character but the newlines.
void CheckMessages(int status, const std::string& err)
{
    if (status != 0 && status != 2 && status != 3)
        Broken("an unexpected status " + std::to_string(status), err);
    if (status == 0) {
        if (!err.empty())
            Broken("error text on success", err);
        return;
    }
    // Status 3 for a closed or full standard output from a reader that went
    // away says nothing; otherwise there is a reason.
    if (err.empty()) {
        if (status == 3)
            return;
        Broken("no reason given for status " + std::to_string(status));
    }
    if (err.back() != '\n')
        Broken("the message does not end its line", err);
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < err.size();) {
        const std::size_t end = err.find('\n', from);
        lines.push_back(err.substr(from, end - from));
        from = end + 1;
    }
    const bool usage = lines.size() == 2 && lines[1].rfind("usage: ", 0) == 0;
    if (lines.size() != 1 && !usage)
        Broken("not one line", err);
    if (lines[0].rfind("quorvel4-replay: ", 0) != 0 && lines[0].rfind("line ", 0) != 0)
        Broken("a message without the tool's name or a line number", err);
    for (const std::string& line : lines)
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                Broken("a control character in a message", err);
}

void RunTool(const std::vector<std::string>& words, std::string script, unsigned flags)
{
    // The client sizes the words could give, for the script's budget.
    int widest = 1;
    for (const std::string& w : words) {
        int width = 0, height = 0;
        if (ParseClientSize(w, width, height))
            widest = std::max(widest, width);
    }
    // A vector figure keeps every run's drawing: a short session then.
    const bool figure = std::any_of(words.begin(), words.end(), [](const std::string& w) {
        const int code = FindOutputOption(w);
        return code >= 0 && OutputFormats[code].Kind == OutputFigure;
    });
    script = WithinBudget(script, widest, 0, figure ? FigureIdleLines : MaxIdleLines);
    MakeFixtures(script, false);
    const std::map<std::string, std::string> before = Snapshot();

    std::vector<std::string> args = {"quorvel4-replay"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::set<std::string> outputs;
    for (std::size_t i = 1; i + 1 < args.size(); ++i)
        for (const TOutputFormat& format : OutputFormats)
            if (args[i] == format.Option)
                outputs.insert(fs::path(args[i + 1]).lexically_normal().string());

    // Standard input from the script, standard output to /dev/null (or
    // /dev/full, or closed), the messages caught.
    const int savedIn = dup(STDIN_FILENO), savedOut = dup(STDOUT_FILENO);
    const int in = open("script", O_RDONLY | O_CLOEXEC);
    dup2(in, STDIN_FILENO);
    close(in);
    if (flags & 4) {
        close(STDOUT_FILENO);
    } else {
        const int out = open((flags & 2) ? "/dev/full" : "/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(out, STDOUT_FILENO);
        close(out);
    }
    std::ostringstream err;
    std::streambuf* const cerrBuffer = std::cerr.rdbuf(err.rdbuf());
    const int status = ReplayToolMain(static_cast<int>(args.size()), argv.data());
    std::cerr.rdbuf(cerrBuffer);
    std::cerr.clear();
    dup2(savedIn, STDIN_FILENO);
    dup2(savedOut, STDOUT_FILENO);
    close(savedIn);
    close(savedOut);

    CheckMessages(status, err.str());
    const std::map<std::string, std::string> after = Snapshot();
    NoTemporaryFiles(after);
    for (const auto& [name, what] : after) {
        const auto old = before.find(name);
        if (old != before.end() && old->second == what)
            continue;
        if (status != 0)
            Broken("a run that failed changed " + name, err.str());
        // A file a succeeding run wrote: one it named, or the target of a
        // link it named.
        bool named = outputs.count(name) > 0;
        for (const std::string& o : outputs) {
            std::error_code e;
            named = named || fs::weakly_canonical(o, e) == fs::weakly_canonical(name, e);
        }
        if (!named)
            Broken("a file no option named was changed: " + name, what);
    }
    for (const auto& [name, what] : before)
        if (!after.count(name))
            Broken("a fixture was removed: " + name, err.str());
}

void RunAtomicFile(const std::string& name, const std::string& content, unsigned flags)
{
    const bool direct = flags & 2;
    // Kept in the scratch folder; the fixtures supply the links out of it.
    if (name.empty() || name.size() > 300 || name[0] == '/')
        return;
    for (const auto& part : fs::path(name))
        if (part == "..")
            return;
    MakeFixtures("", !direct);
    const std::map<std::string, std::string> before = Snapshot();
    struct stat info;
    const bool wasLink = lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);

    TAtomicFile file(name, direct ? TAtomicFile::TSpecialFiles::WriteDirectly : TAtomicFile::TSpecialFiles::Refuse);
    const bool created = file.Create();
    const bool written = created && file.Write(content) && file.Commit();
    if (created && !written && file.Error().empty())
        Broken("a failed write without a reason", name);

    const std::map<std::string, std::string> after = Snapshot();
    NoTemporaryFiles(after);
    if (!written) {
        if (file.Error().empty())
            Broken("a failed create without a reason", name);
        if (after != before)
            Broken("a failed write changed the folder", name + ": " + file.Error());
        return;
    }
    std::ifstream f(name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    if (s.str() != content)
        Broken("the committed content is not under the name", name);
    if (wasLink && !(lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)))
        Broken("a link was replaced instead of written through", name);
    if (fs::path(name).lexically_normal() != "hard2" && after.at("hard2") != before.at("hard2"))
        Broken("writing one name of a hard link changed the other", name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const TInScratch inScratch(ScratchName);
    const unsigned flags = data[0];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (flags & 1) {
        const std::size_t nul = rest.find('\0');
        RunAtomicFile(rest.substr(0, nul), nul == std::string::npos ? "" : rest.substr(nul + 1), flags);
        return 0;
    }
    const std::size_t end = rest.find(std::string("\0\0", 2));
    const std::string head = rest.substr(0, end);
    std::vector<std::string> words;
    for (std::size_t from = 0; from <= head.size() && words.size() < MaxWords;) {
        std::size_t nul = head.find('\0', from);
        if (nul == std::string::npos)
            nul = head.size();
        words.push_back(head.substr(from, nul - from));
        from = nul + 1;
    }
    if (head.empty())
        words.clear();
    // Names outside the scratch folder only of devices that never wait (a
    // terminal would wait for its user).
    for (const std::string& w : words)
        if (!w.empty() && w[0] == '/' && w != "/dev/null" && w != "/dev/full" && w != "/dev/zero" &&
            w.rfind("/nonexistent/", 0) != 0)
            return 0;
    RunTool(words, end == std::string::npos ? "" : rest.substr(end + 2), flags);
    return 0;
}
