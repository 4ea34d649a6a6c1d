// quorvel4-replay --client WIDTHxHEIGHT [--png FILE] [--svg FILE] [--pdf FILE]
//                 [--csv FILE] [--report-svg FILE] [--report-pdf FILE] [--wav FILE] [--wav-ticks]
//                 [--] [SCRIPT]
// Runs the program's start-up and a script of user operations against
// recording surfaces and prints what is drawn, one line per event; with
// --png it also saves what the window shows at the end as a PNG, with --svg
// and --pdf as a vector figure, with --csv the data of what the plot area
// shows (the last run's samples or the sweep's points), with --report-svg
// and --report-pdf the report figure made from those data, with --wav the
// last time-plot run as sound (--wav-ticks: with the landmarks' ticks).
//
// Exit status: 0 done; 2 a bad argument, a bad script line or a script that
// cannot be read; 3 the output could not be written (one line on standard
// error says why). Writing into a pipe whose reader has gone (`| head`) ends
// the program quietly: by SIGPIPE as for other command-line tools, or, when
// SIGPIPE is ignored, with status 3 and no message. Stopped by SIGINT, SIGTERM
// or SIGHUP, it leaves no file behind: the output files are made only once
// the script has run, and one being written then is removed.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
// The scan's shares run as child processes of the program itself: not in a
// build that embeds the tool (the fuzz targets) nor in the browser's.
#if !defined(QUORVEL4_REPLAY_NO_MAIN) && !defined(__EMSCRIPTEN__)
#define QUORVEL4_SCAN_CHILDREN 1
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#endif
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ChallengeScan.h"
#include "app/DataExport.h"
#include "app/OutputFormats.h"
#include "app/Replay.h"
#include "app/ReportFigure.h"
#include "app/Setup.h"
#include "app/Theory.h"
#include "common/AtomicFile.h"
#include "common/Controls.h"
#include "common/Figure.h"
#include "common/PlotGeometry.h"
#include "replay/ReplayTool.h"
#ifdef QUORVEL4_HAVE_GUI
#include "app/qt/ReplayPicture.h"
#endif

namespace {

// Waits until the descriptor is ready, for one opened non-blocking.
void WaitFor(int fd, short events)
{
    pollfd p{fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Standard streams straight on a file descriptor that keep the error of a
// failed read or write, so that the failure can be reported with its cause.
class TInputBuffer : public std::streambuf {
public:
    explicit TInputBuffer(int fd) : Fd(fd) {}
    int Error() const { return Err; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        while (true) {
            const ssize_t n = ::read(Fd, Buffer.data(), Buffer.size());
            if (n > 0) {
                setg(Buffer.data(), Buffer.data(), Buffer.data() + n);
                return traits_type::to_int_type(Buffer[0]);
            }
            if (n == 0)
                return traits_type::eof();
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitFor(Fd, POLLIN);
                continue;
            }
            Err = errno;
            // The stream turns this into its bad state: not the end of input.
            throw std::runtime_error("read error");
        }
    }

private:
    int Fd;
    int Err = 0;
    std::vector<char> Buffer = std::vector<char>(1 << 16);
};

class TOutputBuffer : public std::streambuf {
public:
    explicit TOutputBuffer(int fd) : Fd(fd) { setp(Buffer.data(), Buffer.data() + Buffer.size()); }
    int Error() const { return Err; }

protected:
    int_type overflow(int_type ch) override
    {
        if (!WritePending())
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return WritePending() ? 0 : -1; }

private:
    bool WritePending()
    {
        if (Err)
            return false;
        const char* p = pbase();
        while (p < pptr()) {
            const ssize_t n = ::write(Fd, p, static_cast<std::size_t>(pptr() - p));
            if (n >= 0) {
                p += n;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitFor(Fd, POLLOUT);
            } else if (errno != EINTR) {
                Err = errno;
                return false;
            }
        }
        setp(Buffer.data(), Buffer.data() + Buffer.size());
        return true;
    }
    int Fd;
    int Err = 0;
    std::vector<char> Buffer = std::vector<char>(1 << 16);
};

// "usage: quorvel4-replay --client WIDTHxHEIGHT [--png FILE] … [--] [SCRIPT]",
// an option for each output format.
std::string UsageLine()
{
    std::string line = "usage: quorvel4-replay --client WIDTHxHEIGHT [--setup FILE|LINK]";
    for (const TOutputFormat& f : OutputFormats) {
        line += std::string(" [") + f.Option + " FILE]";
        if (f.Flag)
            line += std::string(" [") + f.Flag + "]";
    }
    return line + " [--] [SCRIPT]\n";
}
// The script file, closed when the run ends.
struct TCloseAtEnd {
    int Fd;
    ~TCloseAtEnd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

int Usage(const std::string& message)
{
    std::cerr << "quorvel4-replay: " << message << "\n" << UsageLine();
    return ReplayBadScript;
}

// --help and --version: on standard output, status 0 (3 when it cannot be
// written).
int Tell(const char* text)
{
    std::cout << text << std::flush;
    return std::cout ? 0 : ReplayOutputFailed;
}

// The options, each format's from the table, words wrapped at 80 columns
// under the option's column.
std::string HelpText()
{
    constexpr std::size_t column = 25, width = 80;
    const auto option = [&](std::string name, const std::string& words) {
        name = "  " + name;
        name.resize(std::max(column, name.size() + 1), ' ');
        std::string text, line = name;
        std::size_t start = 0;
        while (start < words.size()) {
            std::size_t end = words.find(' ', start);
            if (end == std::string::npos)
                end = words.size();
            const std::string word = words.substr(start, end - start);
            if (line.size() > column && line.size() + 1 + word.size() > width) {
                text += line + "\n";
                line = std::string(column, ' ');
            } else if (line.size() > column) {
                line += ' ';
            }
            line += word;
            start = end + 1;
        }
        return text + line + "\n";
    };
    std::string text = "Runs a Quorvel4 session from a script and prints one line per drawing event.\n";
    text += option("--client WIDTHxHEIGHT", "the maximised window's client size (required)");
    text += option("--setup FILE|LINK", "start from a setup: a setup file, a link or its fragment");
    text += option("--scan", "with --setup, no SCRIPT: judge every combination of the positions of the track "
                             "bars the setup leaves free against its challenge (a seeded sample of 200000 beyond "
                             "that many) and print the report (scan, combinations, start, met, nearest, "
                             "nearest-distance, nearest-values lines; see quorvel4-replay(1)); the work is "
                             "spread over child processes, one a core or QUORVEL4_SCAN_WORKERS");
    text += option("--scan-sliders NAME,NAME", "scan only these track bars (Stepreference too)");
    text += option("--scan-part K/N", "the scan's K-th of N interleaved shares alone (what each child "
                                      "process runs)");
    for (const TOutputFormat& f : OutputFormats) {
        text += option(std::string(f.Option) + " FILE", f.Help);
        if (f.Flag)
            text += option(f.Flag, f.FlagHelp);
    }
    text += option("SCRIPT", "lines of: slider NAME POS, click NAME, idle, keep, remove-kept N, clear-kept, "
                             "palette KEY, resize WIDTHxHEIGHT, state NAME=VALUE... (standard input without it or "
                             "when it is -)");
    text += option("--", "the end of the options: the next word is the SCRIPT");
    return text + "A FILE is never an option nor -: standard output holds the draw log (name a\n"
                  "file that starts with - as ./-NAME).\n"
                  "  --help, --version      this text, the version\n"
                  "Exit status: 0 done; 2 a bad argument or script line; 3 the output could not be\n"
                  "written. See quorvel4-replay(1).\n";
}

int CannotRead(const std::string& name, int error)
{
    std::cerr << "quorvel4-replay: cannot read " << name << ": " << std::strerror(error) << "\n";
    return ReplayBadScript;
}

int CannotWrite(int error)
{
    if (error != EPIPE) // the reader has gone on purpose: nothing to say
        std::cerr << "quorvel4-replay: cannot write the output: "
                  << (error ? std::strerror(error) : "unknown error") << "\n";
    return ReplayOutputFailed;
}

// Why the word after an option that takes a FILE cannot be that file (an
// option forgotten its value: --csv --png), or empty when it can be.
std::string NotAFile(const char* option, const char* value)
{
    if (std::strcmp(value, "-") == 0)
        return std::string(option) + " needs a FILE, not - (standard output holds the draw log)";
    if (value[0] == '-')
        return std::string(option) + " needs a FILE, not the option " + ShownName(value) + " (a file of that name is ./" +
               ShownName(value) + ")";
    return "";
}

// The replay, drawn in the window as well when a picture is asked for.
int Run(int width, int height, std::istream& script, std::ostream& out, const char* pngPath)
{
#ifdef QUORVEL4_HAVE_GUI
    if (pngPath)
        return RunReplayToPng(width, height, script, out, std::cerr, pngPath);
#else
    (void)pngPath;
#endif
    return RunReplayScript(width, height, script, out, std::cerr);
}

// A file the replay writes besides its output: checked before anything
// runs, made and written once the script is done.
struct TOutputFile {
    const char* Path = nullptr;
    std::unique_ptr<TAtomicFile> File;
};

// The figure of what the window shows at the end: its whole client, the
// text boxes estimated from the window's face, the control panel's widgets
// left out (their place in the window's colour).
std::string FigureOf(const TFigureCanvas& figure, int format)
{
    const TFigureArea area{0, 0, PlotGeometry.SavedClientWidth, PlotGeometry.SavedClientHeight};
    const TFigureBackground back{SystemColorRgb(TSysColor::ActiveBorder), {}, {}, 0};
    return OutputFormats[format].Figure(figure.Ops(), area, back, EstimateTextBox);
}


// The scan of a challenge (--scan, --scan-part): its report on standard
// output, or a share's. The whole scan spreads its shares over child
// processes of this program, one a core (QUORVEL4_SCAN_WORKERS: that many),
// each a --scan-part whose output comes back through a pipe: the run loop's
// state is the process's own, so one process judges one combination at a
// time.
struct TScanRequest {
    bool Whole = false;      // --scan
    const char* Share = nullptr; // --scan-part K/N
    const char* SetupArgument = nullptr;
    const char* Sliders = nullptr; // --scan-sliders NAME,NAME
};

#ifndef QUORVEL4_REPLAY_NO_MAIN
std::vector<std::string> SliderNames(const char* list)
{
    std::vector<std::string> names;
    std::string name;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
            name.clear();
            if (*p == '\0')
                break;
        } else {
            name += *p;
        }
    }
    return names;
}

#ifdef QUORVEL4_SCAN_CHILDREN
// The cores this process may run on.
int CoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// Every share in a child process; their outputs merged into result. Returns
// 0, or the status to end with (having said why).
int ScanInChildren(const TScanPlan& plan, const TScanRequest& request, int width, int height, int workers,
                   TScanResult& result)
{
    struct TChild {
        pid_t Pid = -1;
        int Fd = -1;
        std::string Out;
    };
    std::vector<TChild> children(static_cast<std::size_t>(workers));
    const std::string client = std::to_string(width) + "x" + std::to_string(height);
    int status = 0;
    for (int k = 0; k < workers; ++k) {
        const std::string share = std::to_string(k + 1) + "/" + std::to_string(workers);
        std::vector<const char*> args = {"quorvel4-replay", "--client", client.c_str(), "--setup",
                                         request.SetupArgument, "--scan-part", share.c_str()};
        if (request.Sliders) {
            args.push_back("--scan-sliders");
            args.push_back(request.Sliders);
        }
        args.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            std::cerr << "quorvel4-replay: cannot start the scan's processes: " << std::strerror(errno) << "\n";
            status = ReplayOutputFailed;
            break;
        }
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            // Only what is safe between fork and exec.
            if (dup2(fds[1], STDOUT_FILENO) < 0)
                _exit(127);
            // No share outlives the scan, even one whose parent ended before this.
            if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
                _exit(127);
            execv("/proc/self/exe", const_cast<char* const*>(args.data()));
            _exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            std::cerr << "quorvel4-replay: cannot start the scan's processes: " << std::strerror(errno) << "\n";
            status = ReplayOutputFailed;
            break;
        }
        children[static_cast<std::size_t>(k)].Pid = pid;
        children[static_cast<std::size_t>(k)].Fd = fds[0];
    }
    // Their outputs as they come, each to its end.
    std::vector<char> buffer(1 << 14);
    while (true) {
        std::vector<pollfd> open;
        std::vector<TChild*> whose;
        for (TChild& c : children)
            if (c.Fd >= 0) {
                open.push_back({c.Fd, POLLIN, 0});
                whose.push_back(&c);
            }
        if (open.empty())
            break;
        if (poll(open.data(), open.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (!open[i].revents)
                continue;
            const ssize_t n = ::read(open[i].fd, buffer.data(), buffer.size());
            if (n > 0 && whose[i]->Out.size() < (1u << 20)) {
                whose[i]->Out.append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                ::close(whose[i]->Fd);
                whose[i]->Fd = -1;
            }
        }
    }
    for (std::size_t k = 0; k < children.size(); ++k) {
        TChild& c = children[k];
        if (c.Fd >= 0)
            ::close(c.Fd);
        if (c.Pid < 0)
            continue;
        int wstatus = 0;
        while (waitpid(c.Pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        if (status)
            continue;
        TScanResult part;
        const std::string name = "share " + std::to_string(k + 1) + "/" + std::to_string(workers);
        if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
            std::cerr << "quorvel4-replay: the scan's " << name << " failed ("
                      << (WIFEXITED(wstatus) ? "status " + std::to_string(WEXITSTATUS(wstatus))
                                             : "signal " + std::to_string(WTERMSIG(wstatus)))
                      << ")\n";
            status = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == ReplayBadScript ? ReplayBadScript
                                                                                   : ReplayOutputFailed;
        } else if (!ReadScanShare(plan, c.Out, part)) {
            std::cerr << "quorvel4-replay: the scan's " << name << " gave no report of this scan\n";
            status = ReplayOutputFailed;
        } else {
            MergeScan(result, part);
        }
    }
    return status;
}
#endif

int RunScan(const TScanRequest& request, int width, int height, std::ostream& out)
{
    std::string setupText, error;
    if (!ReadSetupSource(request.SetupArgument, setupText, error)) {
        std::cerr << "quorvel4-replay: cannot read the setup " << ShownName(request.SetupArgument) << ": " << error
                  << "\n";
        return ReplayBadScript;
    }
    TScanPlan plan;
    if (!PlanScan(setupText, width, height, request.Sliders ? SliderNames(request.Sliders) : std::vector<std::string>{},
                  plan, error)) {
        std::cerr << "quorvel4-replay: cannot scan the setup: " << error << "\n";
        return ReplayBadScript;
    }
    // What the setup's reader ignored, as the replay's notices say it (not
    // in the report, whose lines a program reads).
    if (!request.Share) {
        std::size_t start = 0;
        while (start < plan.Ignored.size()) {
            const std::size_t end = plan.Ignored.find('\n', start);
            std::cerr << "quorvel4-replay: ignored in the setup: " << plan.Ignored.substr(start, end - start) << "\n";
            start = end == std::string::npos ? end : end + 1;
        }
        if (plan.IgnoredCount > ShownIgnored)
            std::cerr << "quorvel4-replay: ignored in the setup: " << plan.IgnoredCount - ShownIgnored << " more\n";
    }
    int part = 0, parts = 0;
    if (request.Share) {
        ParseScanShare(request.Share, part, parts);
        out << ScanShareText(plan, ScanShare(plan, part, parts), part, parts);
        return ReplayDone;
    }
#ifdef QUORVEL4_SCAN_CHILDREN
    int workers = CoreCount();
#else
    int workers = 1;
#endif
    if (const char* env = std::getenv("QUORVEL4_SCAN_WORKERS"); env && *env) {
        std::string share = std::string("1/") + env;
        if (!ParseScanShare(share, part, workers)) {
            std::cerr << "quorvel4-replay: QUORVEL4_SCAN_WORKERS is a count from 1 to " << MaxScanShares << ", not "
                      << ShownName(env) << "\n";
            return ReplayBadScript;
        }
    }
    workers = static_cast<int>(std::min<long long>(std::min(workers, MaxScanShares), plan.Tried));
    TScanResult result;
#ifdef QUORVEL4_SCAN_CHILDREN
    if (workers > 1) {
        if (const int status = ScanInChildren(plan, request, width, height, workers, result))
            return status;
    } else
#endif
    {
        result = ScanShare(plan, 1, 1);
    }
    out << ScanReportText(plan, result);
    return ReplayDone;
}
#endif

} // namespace

int ReplayToolMain(int argc, char** argv)
{
    int width = 0, height = 0;
    bool haveClient = false;
    const char* scriptPath = nullptr;
    // One for each output format; the picture's is drawn by the window.
    TOutputFile outputs[OutputFormatCount];
    bool flags[OutputFormatCount] = {};
    TScanRequest scan;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return Tell((UsageLine() + HelpText()).c_str());
        if (std::strcmp(argv[i], "--version") == 0)
            return Tell("quorvel4-replay " QUORVEL4_VERSION "\n");
        if (std::strcmp(argv[i], "--client") == 0) {
            if (i + 1 >= argc)
                return Usage("--client needs WIDTHxHEIGHT");
            if (!ParseClientSize(argv[++i], width, height))
                return Usage("--client needs WIDTHxHEIGHT with two positive integers");
            haveClient = true;
        } else if (std::strcmp(argv[i], "--setup") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return Usage("--setup needs a FILE or a LINK");
            std::string error;
            scan.SetupArgument = argv[i + 1];
            if (!ReadSetupSource(argv[++i], ReplaySetup, error)) {
                std::cerr << "quorvel4-replay: cannot read the setup " << ShownName(argv[i]) << ": " << error << "\n";
                return ReplayBadScript;
            }
        } else if (std::strcmp(argv[i], "--scan") == 0) {
            scan.Whole = true;
        } else if (std::strcmp(argv[i], "--scan-part") == 0) {
            int part = 0, parts = 0;
            if (i + 1 >= argc || !ParseScanShare(argv[i + 1], part, parts))
                return Usage("--scan-part needs K/N, whole numbers with 1 <= K <= N <= " + std::to_string(MaxScanShares));
            scan.Share = argv[++i];
        } else if (std::strcmp(argv[i], "--scan-sliders") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-')
                return Usage("--scan-sliders needs NAME,NAME");
            scan.Sliders = argv[++i];
        } else if (const int format = FindOutputOption(argv[i]); format >= 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return Usage(std::string(argv[i]) + " needs a FILE");
            if (const std::string problem = NotAFile(argv[i], argv[i + 1]); !problem.empty()) {
                // One line: the usage would not tell more.
                std::cerr << "quorvel4-replay: " << problem << "\n";
                return ReplayBadScript;
            }
            outputs[format].Path = argv[++i];
        } else if (const int flagged = FindOutputFlag(argv[i]); flagged >= 0) {
            flags[flagged] = true;
        } else if (std::strcmp(argv[i], "--") == 0) {
            // The end of the options: what follows is the script (a name
            // that starts with - too).
            for (int k = i + 1; k < argc; ++k) {
                if (scriptPath)
                    return Usage("unexpected argument " + ShownName(argv[k]));
                scriptPath = argv[k];
            }
            break;
        } else if (scriptPath == nullptr && (argv[i][0] != '-' || std::strcmp(argv[i], "-") == 0)) {
            scriptPath = argv[i];
        } else {
            return Usage("unexpected argument " + ShownName(argv[i]));
        }
    }
    if (!haveClient)
        return Usage("--client WIDTHxHEIGHT is required");
    if (scan.Whole || scan.Share || scan.Sliders) {
        if (scan.Whole && scan.Share)
            return Usage("--scan and --scan-part: one or the other");
        if (!scan.Whole && !scan.Share)
            return Usage("--scan-sliders needs --scan");
        if (!scan.SetupArgument)
            return Usage("--scan needs --setup FILE|LINK");
        bool files = scriptPath != nullptr;
        for (int k = 0; k < OutputFormatCount; ++k)
            files = files || outputs[k].Path || flags[k];
        if (files)
            return Usage("--scan takes no SCRIPT and writes no FILE: its report is the output");
#ifdef QUORVEL4_REPLAY_NO_MAIN
        // Its shares are processes of the program itself, which this build is not.
        return Usage("--scan needs the quorvel4-replay program");
#else
        ReplaySetup.clear();
        if (fcntl(STDOUT_FILENO, F_GETFL) < 0)
            return CannotWrite(errno);
        TOutputBuffer scanBuffer(STDOUT_FILENO);
        std::ostream scanOut(&scanBuffer);
        const int status = RunScan(scan, width, height, scanOut);
        if (!scanOut.flush() || scanBuffer.Error())
            return CannotWrite(scanBuffer.Error());
        return status;
#endif
    }
    for (int k = 0; k < OutputFormatCount; ++k)
        if (flags[k] && !outputs[k].Path)
            return Usage(std::string(OutputFormats[k].Flag) + " needs " + OutputFormats[k].Option + " FILE");
    // The window draws the picture as it ends (RunReplayToPng makes it).
    const char* const pngPath = outputs[OutputPng].Path;
#ifndef QUORVEL4_HAVE_GUI
    if (pngPath) {
        std::cerr << "quorvel4-replay: --png needs a build with the GUI (Qt); this one has none\n";
        return ReplayBadScript;
    }
#endif

    // A closed standard output is found before the script is opened, which
    // would otherwise take its descriptor.
    if (fcntl(STDOUT_FILENO, F_GETFL) < 0)
        return CannotWrite(errno);

    // "-" is standard input, as for other tools (a file of that name is ./-).
    if (scriptPath && std::strcmp(scriptPath, "-") == 0)
        scriptPath = nullptr;
    int scriptFd = STDIN_FILENO;
    const std::string scriptName = scriptPath ? ShownName(scriptPath) : "standard input";
    if (scriptPath) {
        scriptFd = ::open(scriptPath, O_RDONLY | O_CLOEXEC);
        if (scriptFd < 0)
            return Usage("cannot open " + scriptName + ": " + std::strerror(errno));
    }
    const TCloseAtEnd closeScript{scriptPath ? scriptFd : -1};
    // A folder opens, but reading it fails: say so before anything runs.
    struct stat info;
    if (fstat(scriptFd, &info) == 0 && S_ISDIR(info.st_mode))
        return CannotRead(scriptName, EISDIR);

    // Each file exactly as named, bytes and all, checked before anything
    // runs (made only when it is written); a FIFO or a device is written in
    // place, as cp does.
    for (int k = 0; k < OutputFormatCount; ++k) {
        TOutputFile& f = outputs[k];
        if (!f.Path || OutputFormats[k].Kind == OutputPicture)
            continue;
        f.File = std::make_unique<TAtomicFile>(f.Path, TAtomicFile::TSpecialFiles::WriteDirectly);
        if (!f.File->Create()) {
            std::cerr << "quorvel4-replay: cannot create " << ShownName(f.Path) << ": " << f.File->Error() << "\n";
            return ReplayBadScript;
        }
    }
    TFigureCanvas figure;
    // The sessions of this run keep their drawing in it; none after it.
    struct TFigureScope {
        explicit TFigureScope(TFigureCanvas* f) { ReplayFigure = f; }
        ~TFigureScope() { ReplayFigure = nullptr; }
        TFigureScope(const TFigureScope&) = delete;
        TFigureScope& operator=(const TFigureScope&) = delete;
    };
    bool figureWanted = false;
    for (int k = 0; k < OutputFormatCount; ++k)
        figureWanted = figureWanted || (outputs[k].Path && OutputFormats[k].Kind == OutputFigure);
    const TFigureScope figureScope(figureWanted ? &figure : nullptr);

    TInputBuffer inBuffer(scriptFd);
    TOutputBuffer outBuffer(STDOUT_FILENO);
    std::istream script(&inBuffer);
    std::ostream out(&outBuffer);
    const int status = Run(width, height, script, out, pngPath);
    if (!out.flush() || outBuffer.Error())
        return CannotWrite(outBuffer.Error());
    if (status == ReplayDone) {
        for (int k = 0; k < OutputFormatCount; ++k) {
            TOutputFile& f = outputs[k];
            if (!f.File)
                continue;
            const TOutputFormat& format = OutputFormats[k];
            const std::string bytes = format.Kind == OutputData     ? format.Data()
                                      : format.Kind == OutputSound  ? format.Sound(flags[k])
                                      : format.Kind == OutputReport ? CurrentReportBytes(k, EstimateTextBox)
                                      : format.Kind == OutputTheory ? CurrentTheoryBytes(k, EstimateTextBox)
                                                                    : FigureOf(figure, k);
            if (!f.File->Write(bytes) || !f.File->Commit()) {
                std::cerr << "quorvel4-replay: cannot write " << ShownName(f.Path) << ": " << f.File->Error() << "\n";
                return ReplayOutputFailed;
            }
        }
    }
    // A picture that could not be written has said why already.
    if (status == ReplayOutputFailed)
        return pngPath ? status : CannotWrite(0);
    if (inBuffer.Error())
        return CannotRead(scriptName, inBuffer.Error());
    return status;
}

#ifndef QUORVEL4_REPLAY_NO_MAIN
namespace {

// A stop by the user or the system: the file being written goes, then the
// signal ends the program as it would have (its default action, restored on
// entry).
void RemoveAndStop(int signal)
{
    TAtomicFile::RemoveTemporaryFiles();
    std::raise(signal);
}

} // namespace

int main(int argc, char** argv)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        // A signal ignored on purpose (nohup, a background job) stays so.
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction stop = {};
        stop.sa_handler = RemoveAndStop;
        stop.sa_flags = SA_RESETHAND;
        sigemptyset(&stop.sa_mask);
        sigaction(signal, &stop, nullptr);
    }
    return ReplayToolMain(argc, argv);
}
#endif
