#include "app/qt/SoundCommands.h"

#include <QAction>
#include <QBuffer>
#include <QKeySequence>
#include <QMessageBox>
#include <QWidget>
#ifdef QUORVEL4_HAVE_SOUND
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#endif

#include "app/Commands.h"
#include "app/ResponseSound.h"
#include "app/qt/WindowCommands.h"

namespace {

const char* const Ids[TSoundCommands::CommandCount] = {"play-response", "play-response-ticks"};

const QString NoSound = QStringLiteral(" quorvel4-replay --wav FILE writes the same sound to a file.");

} // namespace

TSoundCommands::TSoundCommands(QWidget& window) : QObject(&window), Window(window)
{
    for (int c = 0; c < CommandCount; ++c) {
        const ::TCommand* row = FindCommand(Ids[c]);
        auto* action = new QAction(QString::fromUtf8(row->MenuText), &window);
        action->setProperty(CommandProperty, QString::fromUtf8(row->Id));
        action->setShortcut(QKeySequence(QString::fromUtf8(row->Shortcut), QKeySequence::PortableText));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(QString::fromUtf8(row->Description));
        action->setStatusTip(QString::fromUtf8(row->Description));
        connect(action, &QAction::triggered, this, [this, c] { Give(static_cast<TCommand>(c)); });
        window.addAction(action);
        Actions[c] = action;
    }
}

TSoundCommands::~TSoundCommands() { Stop(); }

void TSoundCommands::Tell(const QString& text, bool failure)
{
    Message = text;
    // One box: a new message replaces the one shown.
    if (auto* open = Window.findChild<QMessageBox*>("SoundNotPlayed", Qt::FindDirectChildrenOnly))
        open->close();
    auto* box = new QMessageBox(&Window);
    box->setObjectName("SoundNotPlayed");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(failure ? QMessageBox::Warning : QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Play Response"));
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

void TSoundCommands::Stop()
{
#ifdef QUORVEL4_HAVE_SOUND
    if (Sink) {
        Sink->disconnect(this);
        Sink->stop();
        Sink->deleteLater();
    }
#endif
    Sink = nullptr;
    if (Buffer)
        Buffer->deleteLater();
    Buffer = nullptr;
}

void TSoundCommands::Give(TCommand command)
{
    const std::string refusal = SoundRefusal();
    if (!refusal.empty()) {
        Tell(QString::fromStdString(refusal), false);
        return;
    }
#ifdef QUORVEL4_HAVE_SOUND
    // The device in use now, looked for at each command: one plugged in
    // since the last is found.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        Tell(QStringLiteral("The response cannot be played: no sound output was found.") + NoSound, true);
        return;
    }
    QAudioFormat format;
    format.setSampleRate(SoundRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        Tell(QStringLiteral("The response cannot be played: the sound output %1 does not take 16-bit sound at "
                            "44.1 kHz.")
                     .arg(device.description()) +
                 NoSound,
             true);
        return;
    }
    Stop();
    TSoundOptions options;
    options.Ticks = command == PlayWithTicks;
    const TResponseSound sound = ResponseSound(TimePlotRecord, options);
    // The samples in the machine's byte order, as the format has them.
    Bytes = QByteArray(reinterpret_cast<const char*>(sound.Samples.data()),
                       static_cast<qsizetype>(sound.Samples.size() * sizeof(sound.Samples[0])));
    Buffer = new QBuffer(&Bytes, this);
    Buffer->open(QIODevice::ReadOnly);
    Sink = new QAudioSink(device, format, this);
    connect(Sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (!Sink)
            return;
        const QAudio::Error error = Sink->error();
        if (state == QAudio::IdleState || (state == QAudio::StoppedState && error == QAudio::NoError)) {
            Stop(); // played to its end
        } else if (state == QAudio::StoppedState) {
            Stop();
            Tell(QStringLiteral("The sound stopped: the sound output failed (%1).")
                     .arg(error == QAudio::OpenError    ? QStringLiteral("it could not be opened")
                          : error == QAudio::IOError    ? QStringLiteral("it could not be written")
                          : error == QAudio::UnderrunError ? QStringLiteral("it was not fed in time")
                                                           : QStringLiteral("it failed")),
                 true);
        }
    });
    QAudioSink* const sink = Sink;
    sink->start(Buffer);
    // A sink that stopped as it started has told its failure already.
    if (Sink != sink)
        return;
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        Stop();
        Tell(QStringLiteral("The response cannot be played: the sound output %1 could not be opened.")
                     .arg(device.description()) +
                 NoSound,
             true);
        return;
    }
    ++StartedCount;
    Message.clear();
#else
    (void)command;
    Tell(QStringLiteral("The response cannot be played: this build of Quorvel4 has no sound output (it was built "
                        "without Qt Multimedia).") +
             NoSound,
         true);
#endif
}
