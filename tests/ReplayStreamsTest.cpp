// The quorvel4-replay program at the edges of its input and output: input
// that never ends a line, output that cannot be written, a script that is a
// folder. Each run has a time limit, so a hang fails instead of blocking.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ProcessRun.h"
#include "support/TempDir.h"

namespace {

TProcessRun ReplayRun(std::vector<std::string> extraArgs = {})
{
    TProcessRun run;
    run.Args = {QUORVEL4_REPLAY, "--client", "700x560"};
    run.Args.insert(run.Args.end(), extraArgs.begin(), extraArgs.end());
    run.TimeLimitSeconds = 20;
    return run;
}

const std::string TooLong = "line 1: line too long (more than 1000 characters)\n";

struct EndlessInput {
    const char* Name;
    TProcessRun Run;
};

TProcessRun FromFile(const char* path)
{
    TProcessRun run = ReplayRun();
    run.Input = TProcessRun::TInput::File;
    run.InputFile = path;
    return run;
}

TProcessRun Endless()
{
    TProcessRun run = ReplayRun();
    run.Input = TProcessRun::TInput::EndlessX;
    return run;
}

void PrintTo(const EndlessInput& c, std::ostream* os) { *os << c.Name; }

class EndlessLines : public ::testing::TestWithParam<EndlessInput> {};

TEST_P(EndlessLines, AreRefusedAtTheLimitAtOnce)
{
    const TProcessResult r = RunProcess(GetParam().Run);
    EXPECT_FALSE(r.TimedOut) << "still reading after " << r.Seconds << " s";
    EXPECT_TRUE(r.Exited);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, TooLong);
}

INSTANTIATE_TEST_SUITE_P(
    Replay, EndlessLines,
    ::testing::Values(EndlessInput{"DevZeroAsScript", ReplayRun({"/dev/zero"})},
                      EndlessInput{"DevZeroOnStandardInput", FromFile("/dev/zero")},
                      EndlessInput{"PipeWithoutNewline", Endless()}),
    [](const ::testing::TestParamInfo<EndlessInput>& info) { return info.param.Name; });

struct OutputCase {
    const char* Name;
    TProcessRun::TOutput Output;
    std::string Script;
    std::string Error; // the whole of standard error
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.Name; }

class UnwritableOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(UnwritableOutput, GivesStatus3AndSaysWhy)
{
    const OutputCase& c = GetParam();
    TProcessRun run = ReplayRun();
    run.InputText = c.Script;
    run.Output = c.Output;
    run.OutputFile = "/dev/full";
    const TProcessResult r = RunProcess(run);
    EXPECT_TRUE(r.Exited) << "signal " << r.Signal;
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Err, c.Error);
}

const std::string NoSpace = std::string("quorvel4-replay: cannot write the output: ") + std::strerror(ENOSPC) + "\n";
const std::string Closed = std::string("quorvel4-replay: cannot write the output: ") + std::strerror(EBADF) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Replay, UnwritableOutput,
    ::testing::Values(
        // Start-up alone fits the output buffer: the last flush fails.
        OutputCase{"FullDeviceAtTheEnd", TProcessRun::TOutput::File, "# nothing\n", NoSpace},
        // Runs that fill the buffer many times over.
        OutputCase{"FullDeviceWhileRunning", TProcessRun::TOutput::File, "idle\nidle\nidle\nidle\n", NoSpace},
        // The write error wins over the bad line after it.
        OutputCase{"FullDeviceBeforeABadLine", TProcessRun::TOutput::File, "idle\nbogus\n", NoSpace},
        OutputCase{"ClosedStandardOutput", TProcessRun::TOutput::Closed, "idle\n", Closed}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.Name; });

TEST(ReplayStreams, AClosedStandardOutputIsNotTheScript)
{
    // With standard output closed, the script would get its descriptor.
    char path[] = "/tmp/q4-script-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "idle\n", 5), 5);
    close(fd);
    TProcessRun run = ReplayRun({path});
    run.Output = TProcessRun::TOutput::Closed;
    const TProcessResult r = RunProcess(run);
    struct stat info;
    stat(path, &info);
    unlink(path);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Err, Closed);
    EXPECT_EQ(info.st_size, 5) << "the script was written to";
}

TEST(ReplayStreams, AReaderThatGoesAwayEndsItQuietly)
{
    TProcessRun run = ReplayRun();
    run.InputText = "idle\nidle\nidle\n";
    run.Output = TProcessRun::TOutput::BrokenPipe;
    // As other command-line tools: SIGPIPE ends it.
    TProcessResult r = RunProcess(run);
    EXPECT_EQ(r.Signal, SIGPIPE);
    EXPECT_EQ(r.Err, "");
    // With SIGPIPE ignored: no message either, and no success.
    run.IgnoreSigpipe = true;
    r = RunProcess(run);
    EXPECT_TRUE(r.Exited) << "signal " << r.Signal;
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Err, "");
}

TEST(ReplayStreams, AFolderAsTheScriptCannotBeRead)
{
    const TTempDir folder;
    const std::string dir = folder.Path();
    const std::string isDir = std::strerror(EISDIR);
    const TProcessResult asArgument = RunProcess(ReplayRun({dir}));
    TProcessRun onInput = ReplayRun();
    onInput.Input = TProcessRun::TInput::File;
    onInput.InputFile = dir;
    const TProcessResult asInput = RunProcess(onInput);
    EXPECT_EQ(asArgument.Status, 2);
    EXPECT_EQ(asArgument.Err, "quorvel4-replay: cannot read " + dir + ": " + isDir + "\n");
    EXPECT_EQ(asArgument.Out, "");
    EXPECT_EQ(asInput.Status, 2);
    EXPECT_EQ(asInput.Err, "quorvel4-replay: cannot read standard input: " + isDir + "\n");
}

TEST(ReplayStreams, AReadErrorIsNotTheEndOfTheScript)
{
    // Reading a closed standard input fails: that is no empty script.
    TProcessRun run = ReplayRun();
    run.Input = TProcessRun::TInput::Closed;
    const TProcessResult r = RunProcess(run);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, std::string("quorvel4-replay: cannot read standard input: ") + std::strerror(EBADF) + "\n");
}

// A stop while the replay waits for its script (standard input a pipe kept
// open) leaves none of its output files, not even a hidden temporary one:
// they are made only once the script has run. A stop it can catch ends it
// by that signal all the same.
TEST(ReplayStreams, AStopWhileWaitingForTheScriptLeavesNoFile)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const TTempDir dir;
        std::vector<std::string> args = {QUORVEL4_REPLAY, "--client", "700x560", "--csv", dir.File("run.csv"),
                                         "--svg", dir.File("run.svg"), "--pdf", dir.File("run.pdf")};
        if (QUORVEL4_REPLAY_HAS_GUI) {
            args.push_back("--png");
            args.push_back(dir.File("run.png"));
        }
        int script[2];
        ASSERT_EQ(pipe2(script, O_CLOEXEC), 0);
        const int pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(script[0], STDIN_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            // The signals as a shell leaves them for a command it starts.
            for (const int s : {SIGINT, SIGTERM, SIGHUP})
                std::signal(s, SIG_DFL);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(script[0]);
        // The pipe filled with comment lines: once it has room again, the
        // replay has started and read its script so far, and waits for more.
        fcntl(script[1], F_SETFL, O_NONBLOCK);
        const std::string comment = "#" + std::string(62, ' ') + "\n";
        while (write(script[1], comment.data(), comment.size()) > 0) {
        }
        pollfd room{script[1], POLLOUT, 0};
        ASSERT_EQ(poll(&room, 1, 20000), 1) << "the replay never read its script";
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(script[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

} // namespace
