/*
 * Forks and executes programs with chosen streams, environment and resource limits, and collects
 * how they ended. Foreground and background launches share one child-side setup, which ends in
 * execv or exit status 127. A foreground run feeds input and drains both outputs in a single poll
 * loop until the outputs close or the deadline passes, then reaps the child. A background launch
 * returns a process id that the waiting and stopping functions take; whichever of them sees the
 * end also reaps the process.
 */
#include "support/ProcessRun.h"

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL4_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature, GCC through the macro above. The test is nested because a
// compiler without __has_feature could not parse it in the same condition.
#define QUORVEL4_ASAN 1
#endif
#endif

namespace {

// Runs in the forked child and does not return. dup2 clears close-on-exec on the copies, so
// streams 0 to 2 survive execv while the originals opened with O_CLOEXEC vanish.
[[noreturn]] void ChildStart(const TProcessRun& run, int in, int out, int err)
{
    if (run.Input == TProcessRun::TInput::Closed)
        close(STDIN_FILENO);
    else
        dup2(in, STDIN_FILENO);
    if (run.Output == TProcessRun::TOutput::Closed)
        close(STDOUT_FILENO);
    else
        dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // No core file from a program that aborts.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // An ignored signal stays ignored across execv, and RunProcess ignores SIGPIPE in the parent,
    // so the default has to be restored explicitly here.
    signal(SIGPIPE, run.IgnoreSigpipe ? SIG_IGN : SIG_DFL);
    if (run.FileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(run.FileSizeLimit), static_cast<rlim_t>(run.FileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(127);
        signal(SIGXFSZ, SIG_IGN);
    }
    // Removal comes first, so a name in both lists ends up set.
    for (const std::string& name : run.Unset)
        unsetenv(name.c_str());
    for (const auto& [name, value] : run.Set)
        setenv(name.c_str(), value.c_str(), 1);
    // Comes after the environment changes so that it sees their result: ASAN_OPTIONS is extended,
    // and a MALLOC_ARENA_MAX already present is kept.
    if (run.MemoryLimit >= 0) {
#ifdef QUORVEL4_ASAN
        const char* options = std::getenv("ASAN_OPTIONS");
        // With detect_leaks=0 already set and a limit of 268435456 bytes, this gives
        // detect_leaks=0:hard_rss_limit_mb=256.
        const std::string limited = std::string(options ? options : "") + (options && *options ? ":" : "") +
                                    "hard_rss_limit_mb=" + std::to_string(run.MemoryLimit >> 20);
        setenv("ASAN_OPTIONS", limited.c_str(), 1);
#else
        // The limit is on address space, and the C library reserves 64 MB of
        // it for each thread that finds the others' arenas busy: how many
        // depends on the timing (on a loaded machine a picture at a ratio of
        // 3 passed the limit). One arena keeps the count to what is used.
        setenv("MALLOC_ARENA_MAX", "1", 0);
        const rlimit limit{static_cast<rlim_t>(run.MemoryLimit), static_cast<rlim_t>(run.MemoryLimit)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(127);
#endif
    }
    // The directory changes before execv, so a relative program path is resolved against the new
    // one. Input and output files were opened by the parent, against its own.
    if (!run.WorkingDirectory.empty() && chdir(run.WorkingDirectory.c_str()) != 0)
        _exit(127);
    std::vector<char*> argv;
    for (const std::string& a : run.Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and stdio buffers inherited
    // from the parent, which would otherwise run or be flushed twice.
    _exit(127);
}

// A descriptor that becomes readable when the process ends (pidfd), or -1.
int ProcessFd(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

} // namespace

std::string FindCommand(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // For /a::/b the pieces start at 0, 3 and 4; the empty one at 3 is skipped, and from = 7 then
    // passes the size of 6 and ends the loop.
    for (std::size_t from = 0; from <= dirs.size();) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/" + name;
        if (to > from && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return "";
}

int StartProcess(const TProcessRun& run)
{
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Clears close-on-exec in the child's copy only; the parent's descriptor keeps its flag.
        if (run.KeepFd >= 0)
            fcntl(run.KeepFd, F_SETFD, 0);
        ChildStart(run, null, null, null);
    }
    close(null);
    return pid;
}

bool WaitForProcess(int pid, int timeoutMs, int* status)
{
    int raw = 0;
    if (pid <= 0)
        return false;
    const int fd = ProcessFd(pid);
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, timeoutMs) < 0 && errno == EINTR) {
        }
        close(fd);
        // This call decides the result, not poll: it gives 0 while the child still runs, and reaps
        // it once it has ended. A timeout of 0 therefore makes a plain check.
        if (waitpid(pid, &raw, WNOHANG) != pid)
            return false;
    } else {
        // No pidfd (an old kernel): look every 10 ms.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        pid_t r;
        while ((r = waitpid(pid, &raw, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            usleep(10000);
        if (r != pid)
            return false;
    }
    if (status)
        *status = raw;
    return true;
}

bool WaitForFile(const std::string& path, int timeoutMs, int pid)
{
    struct stat info;
    for (int waited = 0; stat(path.c_str(), &info) != 0; waited += 25) {
        if (waited >= timeoutMs)
            return false;
        // Waiting for the process doubles as the 25 ms pause, so an early death ends the wait at
        // once. It also reaps the process.
        if (pid > 0 ? WaitForProcess(pid, 25) : (usleep(25000), false))
            return false;
    }
    return true;
}

void StopProcess(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (WaitForProcess(pid, 1000))
        return;
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait needs no time limit.
    waitpid(pid, nullptr, 0);
}

TProcessResult RunProcess(const TProcessRun& run)
{
    // The parent writes into a pipe the child may close: no SIGPIPE here.
    signal(SIGPIPE, SIG_IGN);
    TProcessResult r;
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0)
        return r;
    int childIn = -1, childOut = -1;
    if (run.Input == TProcessRun::TInput::File) {
        childIn = open(run.InputFile.c_str(), O_RDONLY | O_CLOEXEC);
    } else if (run.Input != TProcessRun::TInput::Closed) {
        // Without close-on-exec the child would keep the write end of its own input open and never
        // see the end of it.
        pipe2(inPipe, O_CLOEXEC);
        childIn = inPipe[0];
    }
    if (run.Output == TProcessRun::TOutput::File) {
        childOut = open(run.OutputFile.c_str(), O_WRONLY | O_CLOEXEC);
    } else if (run.Output != TProcessRun::TOutput::Closed) {
        pipe2(outPipe, O_CLOEXEC);
        childOut = outPipe[1];
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        ChildStart(run, childIn, childOut, errPipe[1]);
    // The parent must drop its copies of the child's ends: while it held a write end, reading the
    // outputs would never reach their end.
    if (childIn >= 0)
        close(childIn);
    if (childOut >= 0)
        close(childOut);
    close(errPipe[1]);
    int feed = inPipe[1];
    int outRead = outPipe[0];
    if (run.Output == TProcessRun::TOutput::BrokenPipe && outRead >= 0) {
        close(outRead); // the reader goes away before the child writes
        outRead = -1;
    }
    int errRead = errPipe[0];
    // A blocking write could hang both sides: the parent on a full input pipe, the child on an
    // output nobody is reading.
    if (feed >= 0)
        fcntl(feed, F_SETFL, O_NONBLOCK);
    std::size_t fed = 0;
    const std::string endless(4096, 'x');
    const auto deadline = start + std::chrono::seconds(run.TimeLimitSeconds);
    while (outRead >= 0 || errRead >= 0) {
        // Closing the pipe is what signals the end of input; an empty text closes it on the first
        // pass.
        if (feed >= 0 && run.Input == TProcessRun::TInput::Text && fed == run.InputText.size()) {
            close(feed);
            feed = -1;
        }
        pollfd fds[3];
        int n = 0;
        if (feed >= 0)
            fds[n++] = {feed, POLLOUT, 0};
        if (outRead >= 0)
            fds[n++] = {outRead, POLLIN, 0};
        if (errRead >= 0)
            fds[n++] = {errRead, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Checked on every pass, so a child that keeps data flowing cannot outlast the deadline.
        if (left.count() <= 0) {
            r.TimedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, n, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            // A hangup or error also sets revents; the read or write below then reports it and the
            // descriptor is closed.
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == feed) {
                const std::string& data = run.Input == TProcessRun::TInput::Text ? run.InputText : endless;
                // A write may be partial: if 65536 of 100000 bytes are taken, the next pass starts
                // at 65536 with 34464 left. The endless input restarts its block each time.
                const std::size_t from = run.Input == TProcessRun::TInput::Text ? fed : 0;
                const ssize_t w = write(feed, data.data() + from, data.size() - from);
                if (w > 0 && run.Input == TProcessRun::TInput::Text)
                    fed += static_cast<std::size_t>(w);
                if (w < 0 && errno != EAGAIN) {
                    close(feed);
                    feed = -1;
                }
            } else {
                char buf[65536];
                const ssize_t got = read(fds[i].fd, buf, sizeof buf);
                if (got > 0) {
                    (fds[i].fd == outRead ? r.Out : r.Err).append(buf, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    (fds[i].fd == outRead ? outRead : errRead) = -1;
                }
            }
        }
    }
    for (int fd : {feed, outRead, errRead})
        if (fd >= 0)
            close(fd);
    int raw = 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Closed outputs do not mean the child has ended, so it gets the rest of its time. The clamp
    // to 0 matters when the deadline has passed, as a negative poll timeout would wait forever.
    if (!WaitForProcess(pid, std::max(0, static_cast<int>(left.count())), &raw)) {
        r.TimedOut = true;
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
    }
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An exit with 3 gives Exited true, Status 3, Signal 0; a SIGKILL gives false, -1 and 9.
    r.Exited = WIFEXITED(raw);
    r.Status = r.Exited ? WEXITSTATUS(raw) : -1;
    r.Signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    return r;
}
