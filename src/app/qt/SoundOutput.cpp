// The sound output module (quorvel4-sound): Play Response's samples through
// Qt Multimedia's QAudioSink on the default audio output. Built as a shared
// module that the program loads on the first Play only (SoundOutput.h).
#include "app/qt/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QByteArray>
#include <QMediaDevices>
#include <QObject>
#include <QString>

#include <cstring>

namespace {

void Write(const QString& text, char* error, std::size_t errorSize)
{
    if (!error || errorSize == 0)
        return;
    QByteArray utf8 = text.toUtf8();
    std::size_t n = static_cast<std::size_t>(utf8.size());
    if (n >= errorSize) {
        n = errorSize - 1;
        // Not inside a character.
        while (n > 0 && (static_cast<unsigned char>(utf8[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(error, utf8.constData(), n);
    error[n] = '\0';
}

class TSoundOutput final : public ISoundOutput {
public:
    TSoundOutput(QAudioSink* sink, TSoundEnded ended, void* context) : Sink(sink), Ended(ended), Context(context)
    {
        QObject::connect(Sink, &QAudioSink::stateChanged, Sink, [this](QAudio::State state) { Changed(state); });
    }
    ~TSoundOutput() override
    {
        Sink->disconnect();
        Sink->stop();
        // A sink telling its state now goes once control is back in the
        // event loop; either way with the buffer, its child.
        if (Telling)
            Sink->deleteLater();
        else
            delete Sink;
    }

private:
    void Changed(QAudio::State state)
    {
        Telling = true;
        const QAudio::Error error = Sink->error();
        if (state == QAudio::IdleState || (state == QAudio::StoppedState && error == QAudio::NoError)) {
            Ended(Context, nullptr); // played to its end; may delete this
        } else if (state == QAudio::StoppedState) {
            Ended(Context, error == QAudio::OpenError        ? "it could not be opened"
                           : error == QAudio::IOError       ? "it could not be written"
                           : error == QAudio::UnderrunError ? "it was not fed in time"
                                                            : "it failed");
        } else {
            Telling = false;
        }
        // (Nothing here after Ended: it may have deleted this.)
    }

    QAudioSink* const Sink;
    const TSoundEnded Ended;
    void* const Context;
    bool Telling = false;
};

} // namespace

extern "C" Q_DECL_EXPORT ISoundOutput* quorvel4_sound_play_v1(const TSoundPcm* pcm, TSoundEnded ended, void* context,
                                                              char* error, std::size_t errorSize)
{
    // The device in use now, looked for at each command: one plugged in
    // since the last is found.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        Write(QStringLiteral("no sound output was found"), error, errorSize);
        return nullptr;
    }
    QAudioFormat format;
    format.setSampleRate(pcm->SampleRate);
    format.setChannelCount(pcm->Channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        Write(QStringLiteral("the sound output %1 does not take 16-bit sound at %2 kHz")
                      .arg(device.description(), QString::number(pcm->SampleRate / 1000.0)),
              error, errorSize);
        return nullptr;
    }
    auto* sink = new QAudioSink(device, format);
    auto* buffer = new QBuffer(sink);
    buffer->setData(static_cast<const char*>(pcm->Bytes), static_cast<qsizetype>(pcm->Size));
    buffer->open(QIODevice::ReadOnly);
    sink->start(buffer);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        sink->stop();
        delete sink;
        Write(QStringLiteral("the sound output %1 could not be opened").arg(device.description()), error, errorSize);
        return nullptr;
    }
    return new TSoundOutput(sink, ended, context);
}
