#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/TraceCursor.h"

// The user's commands, one row each, in menu order: every platform builds its
// menus, shortcuts and help from this table.
//   Id          stable name the platforms look a command up by
//   MenuText    the menu entry ("…" when it asks for more before acting)
//   Shortcut    portable text: modifiers Ctrl, Shift, Alt joined by '+'
//               before one key ("Ctrl+Shift+S", "F1"); empty for none. Ctrl
//               is the platform's command key (Cmd on macOS).
//   Description what it does, for tooltips, help and accessible descriptions
//   Group       the plot area's context menu separates groups; 0 keeps a
//               command out of that menu
//   Platforms   where it is carried out: OnDesktop, OnPage or both; the
//               keyboard help of each lists its key there
inline constexpr int OnDesktop = 1;
inline constexpr int OnPage = 2;
inline constexpr int OnBoth = OnDesktop | OnPage;
struct TCommand {
    const char* Id;
    const char* MenuText;
    const char* Shortcut;
    const char* Description;
    int Group;
    int Platforms;
};

inline constexpr TCommand Commands[] = {
    {"save-picture", "Save Picture As\u2026", "Ctrl+S",
     "Save the window as it is drawn, control panel included, as a PNG, SVG or PDF file", 1, OnBoth},
    {"save-plot-area", "Save Plot Area As\u2026", "Ctrl+Alt+S",
     "Save the plot area alone, right of the control panel, as a PNG, SVG or PDF file", 1, OnBoth},
    {"save-data", "Save Data As\u2026", "Ctrl+Shift+S",
     "Save the numbers behind the plot (the run's samples or the sweep's points, with the parameters and "
     "measurements) as a CSV file",
     1, OnBoth},
    {"save-report-figure", "Save Report Figure As\u2026", "Ctrl+Alt+R",
     "Save a figure for a lab report drawn from the numbers behind the plot (the run's traces against time, or "
     "the sweep's gain and phase lag against frequency, on axes with units, with a legend and the parameters) "
     "as an SVG or PDF file",
     1, OnBoth},
    {"record-session", "Record Session", "Ctrl+Alt+E",
     "Record what you do from now on (the runs, the sliders, the buttons, the kept runs, the palette) as a script "
     "that quorvel4-replay draws again to the same picture and data; again to stop and save the script (at most "
     "250000 lines; it starts on the time plot with no run kept and no challenge)",
     1, OnBoth},
    {"copy-picture", "Copy Picture", "Ctrl+C", "Put the window's picture on the clipboard", 2, OnDesktop},
    {"copy-plot-area", "Copy Plot Area", "Ctrl+Alt+C", "Put the plot area's picture on the clipboard", 2, OnDesktop},
    {"copy-data", "Copy Data", "Ctrl+Shift+C",
     "Put the numbers behind the plot on the clipboard as tab-separated text with the locale's decimal separator",
     2, OnBoth},
    {"measurements", "Measurements\u2026", "Ctrl+M",
     "Open a window with the step measurements of the time plot, or the sweep's table, kept up to date", 3, OnBoth},
    {"keep-run", "Keep This Run", "Ctrl+K",
     "Keep the time plot's last run on the plot, dashed and labelled with what differs from the live run, to "
     "compare it with the runs after it (at most 8; a ninth lets the oldest go); while a finished sweep is shown, "
     "keep the sweep, drawn behind the next sweeps of its signal path",
     6, OnBoth},
    {"remove-kept-run", "Remove Oldest Kept Run", "Ctrl+Alt+K", "Take the oldest kept run off the plot", 6, OnBoth},
    {"clear-kept-runs", "Clear Kept Runs", "Ctrl+Alt+Shift+K", "Take every kept run and the kept sweep off the plot", 6,
     OnBoth},
    {"theory", "Theory\u2026", "Ctrl+Alt+M",
     "Open a window with what the exact model predicts beside the simulation: the pole map, the root locus "
     "against a slider, the exact frequency response with the last sweep's points and the loop's margins, and "
     "their numbers, kept up to date",
     3, OnBoth},
    {"distinct-colours", "Distinct Colours and Widths", "Ctrl+Alt+P",
     "Draw the traces in colours that stay apart for colour-blind eyes and on a washed-out projector, each in a "
     "line width of its own; again for the design's colours",
     4, OnBoth},
    {"play-response", "Play Response", "F8",
     "Play the time plot's step response as sound: a tone at the final value's pitch, then the position as pitch "
     "over 3 seconds, higher for higher, from 220 to 1760 Hz",
     6, OnBoth},
    {"play-response-ticks", "Play Response with Ticks", "Shift+F8",
     "Play the step response as sound with short ticks at the rise's 10 and 90 percent points, the peak and the "
     "entry into the 2 percent band around the final value",
     6, OnBoth},
    {"open-setup", "Open Setup\u2026", "Ctrl+O",
     "Open a setup file (.q4setup) or a link and carry it out: the sliders, the controller, the response shown "
     "and the challenge it sets",
     7, OnBoth},
    {"save-setup", "Save Setup As\u2026", "Ctrl+Shift+O",
     "Save the sliders, the controller, the response shown and the challenge in force as a setup file "
     "(.q4setup) that Open Setup, the page's link and the replay read",
     7, OnBoth},
    {"copy-link", "Copy Link", "Ctrl+Shift+L",
     "Put a link to the page with this setup on the clipboard", 7, OnBoth},
    {"challenge", "Challenge\u2026", "Ctrl+G",
     "Open a window with the challenge's targets, each met or not yet with the value measured, kept up to date "
     "after each judged run (the second run at a setting)",
     7, OnBoth},
    {"new-challenge", "New Challenge\u2026", "Ctrl+Alt+N",
     "Make a challenge from the sliders' positions now: a title, targets on the measurements, sliders locked or "
     "hidden; check that some setting meets it, start it, save it as a setup file or copy its link",
     7, OnBoth},
    {"keyboard-help", "Keyboard Help", "F1", "Show the keys that operate the program", 5, OnBoth},
    {"about", "About Quorvel4", "Shift+F1", "Show the program's version and licence", 5, OnDesktop},
};
inline constexpr int CommandCount = static_cast<int>(sizeof Commands / sizeof Commands[0]);

// The row of a command, or nullptr.
constexpr const TCommand* FindCommand(std::string_view id)
{
    for (const TCommand& c : Commands)
        if (id == c.Id)
            return &c;
    return nullptr;
}

// The keys that work anywhere, before the commands' own keys in the keyboard
// help, and where (a platform's own keys: the desktop's menu, the page's
// dialogs).
struct TKeyHelp {
    const char* Keys;
    const char* What;
    int Platforms;
};
// The key that, with the focus on the plot, tells its words (what it shows
// and what the last run measured) to the screen reader again; a letter, since
// the plot takes no other key.
inline constexpr char PlotWordsKey[] = "R";
inline constexpr TKeyHelp HelpKeys[] = {
    {"Tab, Shift+Tab", "the next or the previous control", OnBoth},
    {"Left, Right, Up, Down", "move the focused slider one step", OnBoth},
    {"Page Up, Page Down", "move it a fifth of its range", OnBoth},
    {"Home, End", "move it to its ends", OnBoth},
    {"Space, Enter", "press the focused button", OnBoth},
    {PlotWordsKey,
     "on the plot (after the last control): hear what it shows and measured; a screen reader hears each new "
     "result by itself, and Ctrl+M shows them in a window",
     OnBoth},
    {"Left, Right",
     "on the plot: move its cursor one sample (5 ms), or on a sweep one frequency, and hear the values there", OnBoth},
    {"Page Up, Page Down", "on the plot: move the cursor 0.1 s (on a sweep six frequencies) back or on", OnBoth},
    {"Home, End", "on the plot: move the cursor to the first or the last sample (or frequency)", OnBoth},
    {"Menu, Shift+F10", "open the plot area's menu", OnDesktop},
    {"Escape", "close this help or the error box", OnPage},
};

// The keys of the plot's cursor (app/TraceCursor.h), with the focus on the
// plot and no modifier: the desktop's name of each (QKeySequence's portable
// text) and the page's (KeyboardEvent.key).
struct TCursorKey {
    const char* Desktop;
    const char* Page;
    TCursorMove Move;
};
inline constexpr TCursorKey CursorKeys[] = {
    {"Left", "ArrowLeft", TCursorMove::Previous},  {"Right", "ArrowRight", TCursorMove::Next},
    {"PgUp", "PageUp", TCursorMove::PageBack},     {"PgDown", "PageDown", TCursorMove::PageForward},
    {"Home", "Home", TCursorMove::First},          {"End", "End", TCursorMove::Last},
};

// The keyboard help of a platform (OnDesktop or OnPage), one pair of keys
// and what they do a line: the keys of HelpKeys there, then the key of every
// command carried out there, named by its menu entry without its "…".
inline std::vector<std::pair<std::string, std::string>> KeyboardHelp(int platform)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const TKeyHelp& k : HelpKeys)
        if (k.Platforms & platform)
            lines.emplace_back(k.Keys, k.What);
    for (const TCommand& c : Commands)
        if ((c.Platforms & platform) && *c.Shortcut) {
            std::string what = c.MenuText;
            const std::string_view ellipsis = "\u2026";
            if (what.size() >= ellipsis.size() && what.compare(what.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
                what.resize(what.size() - ellipsis.size());
            lines.emplace_back(c.Shortcut, what);
        }
    return lines;
}
