#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Challenge.h"
#include "app/Replay.h"

class TApplication;

// A setup: what a link's fragment, a setup file and the replay's starting
// point carry. One format for all: "KEY=VALUE" items, separated by "&" in a
// link and one a line in a file, each percent-encoded.
//   NAME=POS          a track bar (its name, e.g. Gain3) at a position; a
//                     hidden track bar's position is written "x" and four
//                     hex digits, so that it cannot be read off the link
//   control=on|off    the controller
//   show=time|BUTTON  the time plot or a response button's measurement
//   title=TEXT        the challenge's title
//   goal.KEY=LIMIT    a challenge's target (KEY a row of TargetRows)
//   lock=NAME,NAME    track bars the student cannot move
//   hide=NAME,NAME    track bars whose values are not shown (the Theory
//                     window goes off with them: its poles tell the values)
//   theory=off        the Theory window is not offered
//   report=ORIGIN     the page reports the challenge to its host page at this
//                     origin (scheme://host[:port]); the desktop ignores it
// Of a repeated key the last item counts. A file may hold "#" comment lines
// and blank lines; a line that is a whole link (anything up to its "#" is
// dropped) reads as that link's items.
struct TSetup {
    std::vector<TScriptStep> Bars;    // the track bars, as script steps
    std::vector<TScriptStep> Control; // click Button3 for control=off; empty otherwise
    std::vector<TScriptStep> Show;    // the click that shows a response; empty for the time plot
    TChallenge Challenge;
    // What was ignored and why: "ITEM: reason" lines for the first
    // ShownIgnored of them, and how many there were in all.
    std::string Ignored;
    long IgnoredCount = 0;
};
inline constexpr long ShownIgnored = 5;

// Reads a link, a link's fragment or a setup file's text against a window's
// controls. Nothing bad in it stops the rest: what cannot be used is
// ignored and said in Ignored.
TSetup ReadSetup(const std::string& text, TQuorvel4& form);

// Carries out a setup on a window that has started, through the platform's
// way of carrying out a script step (as the user's operation), and starts its
// challenge (an empty one ends any challenge before). Only values that
// differ from the window's are carried out, the track bars first, then the
// controller, then what is shown.
//
// A sweep is measured the way a user comes to it: after the time plot has
// run with the setup (its run draws the panel's captions and leaves the model
// as a sweep starts from), once, and in open loop twice (the first run of an
// open loop starts with the force the controller left). With the controller
// off, the error signal is not updated: a sweep from the error keeps the
// value of the session's last step under control, which a setup does not
// carry. A new layout of the same session (sameSession) has it (the caller
// restores it) and measures the sweep; otherwise the time plot is shown and
// note says why. Returns the setup's Ignored.
using TCarryOut = std::function<void(const TScriptStep&)>;
std::string ApplySetup(const TSetup& setup, TApplication& app, const TCarryOut& carryOut, bool sameSession,
                       std::string& note, const std::function<void()>& restoreErrors = {});

// The track bars' positions at start-up, against which a link names what
// differs.
using TStartPositions = std::vector<std::pair<const TTrackBar*, int>>;
TStartPositions StartPositionsOf(TQuorvel4& form);

// Carries out a setup on a window that has been used (a setup file opened, a
// challenge started), so that it ends as the setup says whatever it showed
// before: the response shown is left for the time plot and the controller
// switched on again, as the user's clicks, then the setup is carried out
// (ApplySetup) with every track bar it does not name, or names with what
// cannot be used, at its start-up position. Returns the setup's Ignored.
std::string ApplyWholeSetup(TSetup setup, TApplication& app, const TCarryOut& carryOut, const TStartPositions& start,
                            std::string& note);

// The setup of a window as a link's fragment (without "#"): the track bars
// away from their start-up positions (a hidden one always, encoded), the
// controller when it is off, the response shown, and the challenge in force.
std::string SetupLink(TQuorvel4& form, const TStartPositions& start);
// The same as a setup file's text: a comment line, then one item a line.
std::string SetupFileText(TQuorvel4& form, const TStartPositions& start);
// Both with another challenge than the one in force (a challenge being made
// from the window as it is).
std::string SetupLink(TQuorvel4& form, const TStartPositions& start, const TChallenge& challenge);
std::string SetupFileText(TQuorvel4& form, const TStartPositions& start, const TChallenge& challenge);

// Percent-encoding of a value for a link ("%" and two hex digits for every
// byte but letters, digits and -._~,:/), and its decoding (false, and text
// untouched, for a "%" not followed by two hex digits; "+" is a space).
std::string PercentEncoded(const std::string& text);

// A hidden track bar's position as a link and a script write it ("x" and
// four hex digits), and the position such a text stands for (false when it
// is not one).
std::string HiddenPositionText(const std::string& bar, int position);
bool ReadHiddenPositionText(const std::string& bar, const std::string& text, long long& position);
// The challenge in force as a setup's items alone: the hidden track bars'
// positions (hidden) and the challenge's keys, without the other track bars,
// the controller or the response shown; empty without a challenge.
std::string ChallengeLink(TQuorvel4& form);
bool PercentDecode(std::string& text);

// The setup text a command line or a file names: a link ("http…", "file…"
// or anything holding "#" before its first "="), else a file's name, whose
// text is read (at most MaxSetupSize bytes). Returns false with a reason in
// error when the file cannot be read.
inline constexpr std::size_t MaxSetupSize = 64 * 1024;
bool IsSetupLink(const std::string& argument);
bool ReadSetupSource(const std::string& argument, std::string& text, std::string& error);
