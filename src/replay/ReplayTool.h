#pragma once

// The whole of quorvel4-replay as main runs it: the arguments, the script
// from its file or standard input, the draw log to standard output (file
// descriptors 0 and 1), messages to std::cerr; returns the exit status (0,
// 2 or 3). The fuzz target calls it in a loop: it leaves no descriptor open.
int ReplayToolMain(int argc, char** argv);
