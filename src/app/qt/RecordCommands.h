#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "app/SessionRecord.h"

class QAction;
class QWidget;
class TQtApplication;
class TQuorvel4;

// Record Session on the desktop: a checkable command of the table. Checked,
// the core's recorder (app/SessionRecord.h) takes what the window's handlers
// and run loop do; unchecked again, the script is offered in a Save As dialog
// (a .q4replay file). A recording that cannot start, or that reached its
// limit, says so in a box that does not hold the window, named
// "RecordNotice".
class TRecordCommands : public QObject {
public:
    TRecordCommands(QWidget& window, TQuorvel4& form, TQtApplication& app);
    ~TRecordCommands() override;

    QAction* Action() const { return Toggle; }
    const TSessionRecord& Recorder() const { return Record; }

    // For tests: every file dialog and message box before it opens.
    std::function<void(QWidget*)> OnModal;

private:
    void Switch(bool on);
    void Save(const std::string& script);
    void Tell(const QString& text);

    QWidget& Window;
    TQuorvel4& Form;
    TQtApplication& App;
    QAction* Toggle = nullptr;
    TSessionRecord Record;
    QString Folder;
};
