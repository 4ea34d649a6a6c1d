#pragma once
#include <iosfwd>

// The replay drawn in the program's own window as well (quorvel4-replay
// --png), on the toolkit's offscreen platform (unless QT_QPA_PLATFORM names
// another), and saved as a PNG of what the window shows at the end of the
// script. Statuses as for the
// replay: 2 when the file cannot be created (before anything runs) or the
// script is bad, 3 when writing the picture fails; nothing is left under the
// name then. Part of the Qt platform, so only in builds with the GUI.
int RunReplayToPng(int clientWidth, int clientHeight, std::istream& script, std::ostream& out, std::ostream& err,
                   const char* pngPath);
