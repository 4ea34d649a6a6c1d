#pragma once
#include <string>
#include <utility>
#include <vector>

// A program run in a child process with its standard streams set up as a
// test needs them, stopped (SIGKILL) when it outlives its time limit.
struct TProcessRun {
    std::vector<std::string> Args; // Args[0] is the program
    // Environment changes: a value sets the variable, none removes it.
    std::vector<std::pair<std::string, std::string>> Set;
    std::vector<std::string> Unset;
    std::string WorkingDirectory; // the child's (empty: the parent's)

    enum class TInput { Text, File, EndlessX, Closed };
    TInput Input = TInput::Text;
    std::string InputText; // Text: fed whole, then the end of input
    std::string InputFile; // File: opened as standard input

    enum class TOutput { Capture, File, Closed, BrokenPipe };
    TOutput Output = TOutput::Capture;
    std::string OutputFile; // File: e.g. /dev/full

    // Background processes (StartProcess): this descriptor of the parent stays
    // open in the child under its number, e.g. for Xvfb -displayfd (-1: none).
    int KeepFd = -1;

    bool IgnoreSigpipe = false; // the child starts with SIGPIPE ignored
    // A limit on the size of the files the child writes, in bytes (negative:
    // none); a write beyond it fails with EFBIG instead of raising SIGXFSZ.
    long long FileSizeLimit = -1;
    // A limit on the memory the child may take, in bytes (negative: none):
    // its address space, or under AddressSanitizer (which reserves far more
    // address space than it uses) its resident set, past which it is ended.
    // A program that would eat the machine fails instead.
    long long MemoryLimit = -1;
    int TimeLimitSeconds = 20;
};

struct TProcessResult {
    bool Exited = false; // false: ended by a signal
    int Status = -1;     // exit status
    int Signal = 0;      // the ending signal
    bool TimedOut = false;
    std::string Out, Err;
    double Seconds = 0;
};

// Runs the program to its end (or its time limit).
TProcessResult RunProcess(const TProcessRun& run);

// Starts the program in the background, in a process group of its own, its
// standard streams on /dev/null (Input and Output other than Closed, and the
// time limit, do not apply); its process id, or -1.
int StartProcess(const TProcessRun& run);
// Waits up to timeoutMs for a started process to end, without polling; true
// when it has ended (and has been reaped), its wait status in *status.
bool WaitForProcess(int pid, int timeoutMs, int* status = nullptr);
// Ends a started process: SIGTERM, then SIGKILL after a second.
void StopProcess(int pid);
// Waits up to timeoutMs for a file to appear (a server's socket), looking
// every 25 ms; false when it has not, or when the started process pid (if
// given) has ended first.
bool WaitForFile(const std::string& path, int timeoutMs, int pid = -1);

// The program's path: name itself when it holds a slash, else the first
// executable of that name on the PATH; empty when there is none.
std::string FindCommand(const std::string& name);
