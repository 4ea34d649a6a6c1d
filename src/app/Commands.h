#pragma once
#include <string_view>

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
struct TCommand {
    const char* Id;
    const char* MenuText;
    const char* Shortcut;
    const char* Description;
    int Group;
};

inline constexpr TCommand Commands[] = {
    {"save-picture", "Save Picture As\u2026", "Ctrl+S",
     "Save the window as it is drawn, control panel included, as a PNG, SVG or PDF file", 1},
    {"save-plot-area", "Save Plot Area As\u2026", "Ctrl+Alt+S",
     "Save the plot area alone, right of the control panel, as a PNG, SVG or PDF file", 1},
    {"save-data", "Save Data As\u2026", "Ctrl+Shift+S",
     "Save the numbers behind the plot (the run's samples or the sweep's points, with the parameters and "
     "measurements) as a CSV file",
     1},
    {"copy-picture", "Copy Picture", "Ctrl+C", "Put the window's picture on the clipboard", 2},
    {"copy-plot-area", "Copy Plot Area", "Ctrl+Alt+C", "Put the plot area's picture on the clipboard", 2},
    {"copy-data", "Copy Data", "Ctrl+Shift+C",
     "Put the numbers behind the plot on the clipboard as tab-separated text with the locale's decimal separator",
     2},
    {"measurements", "Measurements\u2026", "Ctrl+M",
     "Open a window with the step measurements of the time plot, or the sweep's table, kept up to date", 3},
    {"distinct-colours", "Distinct Colours and Widths", "Ctrl+Alt+P",
     "Draw the traces in colours that stay apart for colour-blind eyes and on a washed-out projector, each in a "
     "line width of its own; again for the design's colours",
     4},
    {"keyboard-help", "Keyboard Help", "F1", "Show the keys that operate the program", 5},
    {"about", "About Quorvel4", "Shift+F1", "Show the program's version and licence", 5},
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
