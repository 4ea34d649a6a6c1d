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

    enum class TInput { Text, File, EndlessX, Closed };
    TInput Input = TInput::Text;
    std::string InputText; // Text: fed whole, then the end of input
    std::string InputFile; // File: opened as standard input

    enum class TOutput { Capture, File, Closed, BrokenPipe };
    TOutput Output = TOutput::Capture;
    std::string OutputFile; // File: e.g. /dev/full

    bool IgnoreSigpipe = false; // the child starts with SIGPIPE ignored
    // A limit on the size of the files the child writes, in bytes (negative:
    // none); a write beyond it fails with EFBIG instead of raising SIGXFSZ.
    long long FileSizeLimit = -1;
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

TProcessResult RunProcess(const TProcessRun& run);
