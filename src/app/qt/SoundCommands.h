#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QLibrary;
class QWidget;
class ISoundOutput;

// Play Response and Play Response with Ticks: the time plot's last run as
// sound (app/ResponseSound.h) through the default audio output. Nothing of
// the sound side is loaded before the first command: the sound output module
// (quorvel4-sound, app/qt/SoundOutput.h, which links Qt Multimedia) is
// loaded, the audio output looked for and a sink made only then. The
// program goes on while it plays; a new command stops the sound playing and
// plays the run anew. Where it cannot play (the sweep's charts shown, no run
// yet, the module missing or broken, no audio output, a device that fails) a
// message box says why, without holding the window (named "SoundNotPlayed").
//
// The module is looked for next to the program (the build tree), then in
// the library folder's quorvel4/ under the prefix of the program's bin/ (as
// installed); QUORVEL4_SOUND_MODULE_DIR, where set, is the only folder looked
// in (for tests).
class TSoundCommands : public QObject {
public:
    enum TCommand { Play, PlayWithTicks, CommandCount };

    explicit TSoundCommands(QWidget& window);
    ~TSoundCommands() override;

    void Give(TCommand command);
    QAction* Action(TCommand command) const { return Actions[command]; }

    // How many sounds have started, and the last message shown (empty after
    // a sound that started): for tests.
    int Started() const { return StartedCount; }
    const QString& LastMessage() const { return Message; }
    // A sound playing now.
    bool Playing() const { return Output != nullptr; }

private:
    void Tell(const QString& text, bool failure);
    void Stop();
    // The module's entry point (a TSoundPlay), loaded once; null with the
    // reason in why where it cannot be had.
    void* Module(QString& why);
    static void Ended(void* context, const char* failure);

    QWidget& Window;
    QAction* Actions[CommandCount] = {};
    QLibrary* Library = nullptr; // kept loaded for the program's life
    void* Entry = nullptr;
    ISoundOutput* Output = nullptr;
    int StartedCount = 0;
    QString Message;
};
