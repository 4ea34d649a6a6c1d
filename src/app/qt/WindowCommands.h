#pragma once
#include <QObject>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QSettings;
class TQtApplication;
class TQuorvel4;
class TImageWidget;

// The window's keyboard and its menu commands beyond the pictures: Enter and
// keypad Enter press a focused button (Space already does), a clear focus
// outline once the focus has moved by keyboard (also when it comes back from
// a menu or a dialog), the plot area's menu from the
// Menu key and Shift+F10, a shortcut for every command of that menu, F1 for
// a short keyboard help, the choice of the traces' palette and the kept
// runs' commands.
class TWindowCommands : public QObject {
public:
    // The window adds the actions to the plot area's menu, from the command
    // table, with their keys.
    TWindowCommands(QWidget& window, TQuorvel4& form, TQtApplication& app, QMenu& menu, TImageWidget* legend);
    ~TWindowCommands() override;

    // Opens the plot area's menu at the plot area's top left corner, as the
    // Menu key and Shift+F10 do.
    void PopUpMenu();
    void ShowKeyboardHelp();
    // A notice the user must see (a kept run let go, nothing to keep): a box
    // that does not hold the window, named "KeptRunsNotice".
    void ShowNotice(const QString& text);
    // Uses the palette of that index for the traces and the legend from now on.
    void UsePalette(int index);

    QAction* PaletteAction() const { return Palette; }
    QAction* HelpAction() const { return Help; }
    QWidget* FocusOutline() const { return Outline; }

    // The user chose a palette (the program remembers it; tests leave it unset).
    std::function<void(int)> OnPaletteChosen;
    // Remembers each palette chosen from now on in the settings (as
    // OnPaletteChosen). A choice that cannot be saved there stays for the
    // session, and a message says so (a box that does not hold the window,
    // named "PaletteNotSaved").
    void RememberPaletteIn(QSettings& settings);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowOutlineAround(QWidget* w);

    QWidget& Window;
    TQuorvel4& Form;
    TQtApplication& App;
    QMenu& Menu;
    TImageWidget* Legend;
    QWidget* Outline = nullptr;
    bool KeyboardFocus = false; // the focus last moved by the keyboard
    QAction* Palette = nullptr;
    QAction* Help = nullptr;
    QAction* MenuKey = nullptr;
};

// The keyboard's help: the desktop's lines of the command table's help.
QString KeyboardHelpText();

// The property that names the command of the table (its Id) an action
// carries out; the window finds each command's action by it.
inline constexpr const char* CommandProperty = "quorvel4Command";

// The window's action of a command of the table, found by its id: its menu
// text, its key anywhere in the window, its description as tool and status
// tip; added to the window, its handler the caller's.
QAction* CommandAction(QWidget& window, const char* id);
