#pragma once
#include <string>
#include <vector>

#include "support/TempDir.h"

// The replay run in this process: everything it printed, and its status.
struct TReplayResult {
    int Status = 0;
    std::string Out;
    std::string Err;
    std::vector<std::string> Lines() const;
};
TReplayResult Replay(const std::string& script, int width = 800, int height = 600);

// The quorvel4-replay program itself, run with the script on standard input
// and the arguments given as words separated by spaces (no shell is involved).
TReplayResult ReplayProgram(const std::string& script, const std::string& args = "--client 800x600");
TReplayResult ReplayProgram(const std::string& script, const std::vector<std::string>& args);

// The text cut into lines.
std::vector<std::string> SplitLines(const std::string& text);
// Runs each line of the script in the session; the first refused line's
// reason, or an empty string.
class TReplaySession;
std::string RunLines(TReplaySession& session, const std::string& script);

// Lines that start with the given prefix, in order.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);
// Index of the first line equal to `line` at or after `from`, or -1.
long FindLine(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0);
// The lines after the last one equal to `marker` (for the events of one step).
std::vector<std::string> After(const std::vector<std::string>& lines, const std::string& marker);
