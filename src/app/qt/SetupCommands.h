#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/Setup.h"

class QAction;
class QDialog;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QWidget;
class TMainWindow;
class TQtApplication;
class TQuorvel4;

// Setups and challenges on the desktop: Open Setup… (a setup file carried
// out as the user's operations, app/Setup.h), Save Setup As… (the window's
// setup as a .q4setup file), Copy Link (the page's link with the setup),
// Challenge… (a small window of its own with the challenge's targets, met or
// not yet, kept up to date after each judged run) and New Challenge… (a
// dialog that makes a challenge from the sliders' positions, checks with
// quorvel4-replay --scan that some setting meets it, and saves it or copies
// its link).
//
// A setup is carried out between runs: one given while a run is under way
// waits for its end. What of it was ignored, or a file that cannot be read,
// is said in a note that does not hold the window (a box named "SetupNote")
// and told to the screen reader; the window goes on as it was (at start-up:
// with its defaults). The success of a challenge is shown in the challenge
// window and told once.
class TSetupCommands : public QObject {
public:
    TSetupCommands(TMainWindow& window, TQuorvel4& form, TQtApplication& app);
    ~TSetupCommands() override;

    // Once the form has started: the track bars' start-up positions, which a
    // saved setup and a link name what differs from.
    void Started();

    // Opens a setup a command line or the Open command names: a link or a
    // file's name (its bytes as given). False when the file cannot be read
    // (the note says why).
    bool OpenSource(const std::string& argument, bool atStartUp = false);
    // Carries out a setup's text (now, or after the run under way).
    void ApplyText(const std::string& text, const QString& from);

    // The commands.
    void Open();
    void Save();
    void CopyLink();
    // The challenge window; activated (the command) or beside the window.
    void ShowChallenge(bool activate = true);
    void NewChallenge();

    // The link to the page with the window's setup.
    QString Link() const;
    // The page the links lead to: QUORVEL4_PAGE_URL from the environment,
    // else the one the program was built with.
    static QString PageAddress();

    QDialog* ChallengeWindow() const { return Panel; }
    QDialog* NewChallengeDialog() const { return Maker; }
    QMessageBox* Note() const { return NoteBox; }
    // The last note's words, and how often a challenge's success was told.
    QString LastNote() const { return NoteWords; }
    int SuccessesTold() const { return Successes; }
    // The replay tool Check Solvable starts: beside the program's own
    // executable unless set.
    QString ReplayProgram;
    // For tests: every file dialog and message box before it opens.
    std::function<void(QWidget*)> OnModal;

private:
    void CarryOut(const std::string& text, const QString& from);
    void AfterRun();
    void ShowNote(const QString& text);
    void UpdatePanel();
    void FollowChallenge();
    bool SaveText(const std::string& text, QWidget& parent);
    QString ReplayPath() const;

    TMainWindow& Window;
    TQuorvel4& Form;
    TQtApplication& App;
    TStartPositions Start;
    std::optional<std::pair<std::string, QString>> Pending; // a setup waiting for the run's end
    QMessageBox* NoteBox = nullptr;
    QString NoteWords;
    QDialog* Panel = nullptr; // the challenge window
    QLabel* PanelTitle = nullptr;
    QPlainTextEdit* PanelText = nullptr;
    QLabel* PanelResult = nullptr;
    QDialog* Maker = nullptr; // the New Challenge dialog
    long JudgedSeen = -1;
    bool SuccessTold = false;
    int Successes = 0;
    QString Folder;
};
