#pragma once
// The interface between the program and its sound output module,
// quorvel4-sound (SoundOutput.cpp, a shared module of its own that links Qt
// Multimedia). The program loads the module on the first Play Response only,
// so that Qt Multimedia and the sound server's client libraries are not
// loaded, and take no memory, in a session that never plays. Plain C types
// and one small abstract class: no Qt type crosses the boundary.
#include <cstddef>

// A sound playing. Destroying it stops the sound (safe inside the ended
// callback too).
class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;
};

// The samples to play: signed 16-bit integers in the machine's byte order,
// interleaved by channel. The module copies them.
struct TSoundPcm {
    const void* Bytes;
    std::size_t Size; // in bytes
    int SampleRate;   // Hz
    int Channels;
};

// Called on the thread that started the sound (the GUI thread, from its event
// loop) once the sound has ended: failure is null when it played to its end,
// else what went wrong (UTF-8, e.g. "it could not be written").
using TSoundEnded = void (*)(void* context, const char* failure);

// The module's entry point, looked up by this name: starts the sound on the
// default audio output and returns it; or returns null with the reason, in
// UTF-8, in error (at most errorSize bytes with the terminating NUL), to
// follow "The response cannot be played: ".
#define QUORVEL4_SOUND_ENTRY "quorvel4_sound_play_v1"
extern "C" {
using TSoundPlay = ISoundOutput* (*)(const TSoundPcm* pcm, TSoundEnded ended, void* context, char* error,
                                     std::size_t errorSize);
}
