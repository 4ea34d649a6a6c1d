#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "timeplot/RunRecord.h"

// The step response as sound, for a student who listens instead of looking:
// the position of a time-plot run played as pitch, made here once for the
// window, the page and quorvel4-replay --wav alike.
//
// One channel, 16-bit PCM at 44.1 kHz, in three parts:
//   reference  0.5 s of a steady tone at the pitch of the final value (the
//              step measurement; for a response that does not settle, the
//              reference step the controller aims at)
//   pause      0.25 s of silence
//   trace      the run's samples (one per 5 ms column), the whole run
//              stretched or compressed to 3 s, whatever its length; the
//              position between two samples interpolated linearly
// Pitch: log2 of the frequency is linear in the position, over 3 octaves
// from 220 Hz to 1,760 Hz: the run's own range, from the lowest to the highest
// of its positions, zero, the step and the reference tone's position, maps
// onto it, higher positions higher in pitch (a run that stays at one
// position: one tone at 622 Hz, the middle). The sine's phase runs on
// through every change of pitch, and each tone fades in and out over 10 ms,
// so nothing clicks.
// Ticks (on request): a 10 ms tone burst, mixed over the trace, at each step
// landmark the measurements have: the 10 % and the 90 % points of the rise
// (3 kHz; the 90 % point is the 10 % point plus the measured rise time), the
// peak (4 kHz) and the entry into the +-2 % band for good (the settling
// time; 5 kHz). A measure that does not exist gets no tick.
// A run that ended in an error plays what it computed before it; a run
// with no samples is no sound at all.
inline constexpr int SoundRate = 44100;
inline constexpr double SoundLowHz = 220;
inline constexpr double SoundOctaves = 3;
inline constexpr double ReferenceSeconds = 0.5;
inline constexpr double PauseSeconds = 0.25;
inline constexpr double TraceSeconds = 3.0;
inline constexpr double SoundFadeSeconds = 0.01;
inline constexpr double TickSeconds = 0.01;

struct TSoundOptions {
    bool Ticks = false;
};

// A landmark's tick: when in the sound (s from its start), of which moment of
// the run (s), at which frequency.
struct TSoundTick {
    const char* What; // "10 % rise", "90 % rise", "peak", "settling"
    double RunTime;
    double SoundTime;
    double Hz;
};

struct TResponseSound {
    std::vector<std::int16_t> Samples; // mono, SoundRate a second
    double Low = 0, High = 0; // px: the positions at the lowest and highest pitch
    double ReferencePosition = 0; // px: the reference tone's position
    double TraceStart = 0;        // s into the sound
    std::size_t RunSamples = 0;   // the run's samples the trace plays
    double FirstRunTime = 0, LastRunTime = 0; // s: the first and the last of them
    std::vector<TSoundTick> Ticks;
    // The pitch of a position, Hz.
    double PitchOf(double position) const;
    // Where in the sound (s) the trace plays the moment t of the run (s).
    double SoundTimeOf(double runTime) const;
};

TResponseSound ResponseSound(const TRunRecord& record, const TSoundOptions& options);

// A RIFF/WAVE file of 16-bit PCM, little-endian, one channel.
std::string WavFile(const std::vector<std::int16_t>& samples, int rate);

// The sound of the last time-plot run (TimePlotRecord) as a WAV file, with or
// without the ticks: what quorvel4-replay --wav writes.
std::string CurrentResponseWav(bool ticks);

// Why the platforms do not play now, in a sentence for the user, or empty
// when they play: the sweep's charts are shown, or no time plot has run.
std::string SoundRefusal();
