#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QAudioSink;
class QBuffer;
class QWidget;

// Play Response and Play Response with Ticks: the time plot's last run as
// sound (app/ResponseSound.h) through the default audio output. Nothing of
// the sound side is made before the first command: the audio output is
// looked for, and a sink made, only then. The program goes on while it
// plays; a new command stops the sound playing and plays the run anew.
// Where it cannot play (the sweep's charts shown, no run yet, no audio output,
// a device that fails) a message box says why, without holding the window
// (named "SoundNotPlayed").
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
    bool Playing() const { return Sink != nullptr; }

private:
    void Tell(const QString& text, bool failure);
    void Stop();

    QWidget& Window;
    QAction* Actions[CommandCount] = {};
    QAudioSink* Sink = nullptr;
    QBuffer* Buffer = nullptr;
    QByteArray Bytes;
    int StartedCount = 0;
    QString Message;
};
