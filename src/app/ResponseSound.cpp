/*
 * Renders the positions of a time-plot run into a buffer of samples and wraps samples as the bytes
 * of a WAV file. ResponseSound first settles the range of positions and of run times, because
 * PitchOf and SoundTimeOf read them from the result. It then writes the reference tone, the
 * silence and the trace into one buffer of doubles, mixes the ticks over it, and rounds to 16 bits
 * last. CurrentResponseWav does this for TimePlotRecord without asking SoundRefusal, which is a
 * separate question for the caller.
 */
#include "app/ResponseSound.h"

#include <algorithm>
#include <cmath>

#include "app/DataExport.h"
#include "timeplot/StepMeasures.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double ToneLevel = 0.5;  // of full scale
constexpr double TickLevel = 0.3;  // over the trace: at most 0.8 together
constexpr double RiseTickHz = 3000, PeakTickHz = 4000, SettlingTickHz = 5000;

// Rounds to the nearest sample, so 0.01 s is 441 samples. The result is unsigned, so seconds must
// not be negative.
std::size_t SamplesOf(double seconds) { return static_cast<std::size_t>(std::lround(seconds * SoundRate)); }

// The gain of the k-th of n samples of a tone: a raised cosine over the
// first and the last SoundFadeSeconds.
double Fade(std::size_t k, std::size_t n)
{
    // Half the tone at most, so that the two ramps never overlap. A tone of fewer than two samples
    // gets f = 0 and full gain, which also avoids the division by zero below.
    const std::size_t f = std::min(SamplesOf(SoundFadeSeconds), n / 2);
    if (f == 0)
        return 1;
    // Unsigned: k must be below n.
    const std::size_t fromEnd = n - 1 - k;
    const std::size_t d = std::min(k, fromEnd);
    if (d >= f)
        return 1;
    // Rises from 0 at the tone's edge (d = 0) towards 1 at d = f, where it meets the flat part
    // without a jump.
    return 0.5 - 0.5 * std::cos(Pi * static_cast<double>(d) / static_cast<double>(f));
}

// A level of 0.5 becomes 16384. The clamp is symmetric, so -32768 is not produced, and it holds a
// sum of trace and ticks that passes full scale.
std::int16_t Pcm(double v)
{
    const long s = std::lround(v * 32767.0);
    return static_cast<std::int16_t>(std::clamp(s, -32767L, 32767L));
}

// The time (s) at which the positions, times scale, first reach level from
// the step's column on, between the two samples around it as the step
// measurements interpolate; negative when they never do.
double FirstReach(const TSampleList& s, std::size_t count, double scale, double level)
{
    for (std::size_t i = StepColumn; i < count; ++i) {
        const double y = s[i].MassPosition * scale;
        if (y >= level) {
            // The sample before this one lies before the step, so there is nothing to interpolate
            // from.
            if (i == StepColumn)
                return s[i].Time();
            const double y0 = s[i - 1].MassPosition * scale;
            // The previous sample was below level or the loop would have ended there, so y - y0 is
            // above zero. With level 0.1, y0 = 0.08 and y = 0.12 the time is halfway between the
            // two.
            return s[i - 1].Time() + (level - y0) / (y - y0) * (s[i].Time() - s[i - 1].Time());
        }
    }
    return -1;
}

// A burst centred near the end of the trace runs past the buffer; that part is dropped.
void AddPut(std::vector<double>& out, std::size_t at, double v)
{
    if (at < out.size())
        out[at] += v;
}

} // namespace

double TResponseSound::PitchOf(double position) const
{
    // With Low 0 and High 200, position 100 is 1.5 octaves up, about 622 Hz. Positions outside the
    // range are not clamped and would leave the three octaves.
    const double span = High - Low;
    const double octaves = span > 0 ? SoundOctaves * (position - Low) / span : SoundOctaves / 2;
    return SoundLowHz * std::exp2(octaves);
}

double TResponseSound::SoundTimeOf(double runTime) const
{
    // A run from 0 to 6 s plays its moment 2 s at TraceStart + 1 s. This is linear in time while
    // the trace is linear in the sample number, so the two agree only for evenly spaced samples.
    const double span = LastRunTime - FirstRunTime;
    return TraceStart + (span > 0 ? (runTime - FirstRunTime) / span * TraceSeconds : 0);
}

TResponseSound ResponseSound(const TRunRecord& record, const TSoundOptions& options)
{
    TResponseSound sound;
    const TSampleList& s = record.Samples;
    // The samples up to the first that is not a number (a run that ran away).
    std::size_t n = 0;
    while (n < s.size() && std::isfinite(s[n].MassPosition))
        ++n;
    if (n == 0)
        return sound;
    sound.RunSamples = n;
    sound.FirstRunTime = s[0].Time();
    sound.LastRunTime = s[n - 1].Time();

    const TStepMeasures m = MeasureStep(record);
    const double step = record.Parameters.StepHeight;
    sound.ReferencePosition = m.FinalValue.Exists ? m.FinalValue.Value : step;
    // Starting from these three keeps the reference tone inside the range, which PitchOf relies
    // on.
    double low = std::min({0.0, step, sound.ReferencePosition});
    double high = std::max({0.0, step, sound.ReferencePosition});
    for (std::size_t i = 0; i < n; ++i) {
        low = std::min(low, s[i].MassPosition);
        high = std::max(high, s[i].MassPosition);
    }
    sound.Low = low;
    sound.High = high;

    // 22050, 11025 and 132300 samples, which puts TraceStart at 0.75 s.
    const std::size_t reference = SamplesOf(ReferenceSeconds), pause = SamplesOf(PauseSeconds),
                      trace = SamplesOf(TraceSeconds);
    sound.TraceStart = static_cast<double>(reference + pause) / SoundRate;
    std::vector<double> wave(reference + pause + trace, 0.0);

    // The reference tone, then the trace, each with a phase of its own that
    // runs on from sample to sample.
    const double referenceHz = sound.PitchOf(sound.ReferencePosition);
    double phase = 0;
    for (std::size_t k = 0; k < reference; ++k) {
        wave[k] = ToneLevel * Fade(k, reference) * std::sin(phase);
        // Adding up the phase keeps the wave continuous when the frequency changes; the fmod only
        // keeps the number small.
        phase = std::fmod(phase + 2 * Pi * referenceHz / SoundRate, 2 * Pi);
    }
    phase = 0;
    for (std::size_t k = 0; k < trace; ++k) {
        // Where in the run: between samples i and i + 1.
        const double x = static_cast<double>(k) * static_cast<double>(n - 1) / static_cast<double>(trace);
        // x stays below n - 1: with n = 1001, k = 66150 gives sample 500. A run of one sample has
        // x = 0 and no neighbour, hence the test on i + 1.
        const std::size_t i = std::min(static_cast<std::size_t>(x), n - 1);
        const double frac = x - static_cast<double>(i);
        const double p = i + 1 < n ? s[i].MassPosition + frac * (s[i + 1].MassPosition - s[i].MassPosition)
                                   : s[i].MassPosition;
        wave[reference + pause + k] = ToneLevel * Fade(k, trace) * std::sin(phase);
        phase = std::fmod(phase + 2 * Pi * sound.PitchOf(p) / SoundRate, 2 * Pi);
    }

    if (options.Ticks) {
        auto tick = [&](const char* what, double runTime, double hz) {
            const double at = sound.SoundTimeOf(runTime);
            if (at < sound.TraceStart || at > sound.TraceStart + TraceSeconds)
                return;
            sound.Ticks.push_back({what, runTime, at, hz});
        };
        if (m.RiseTime.Exists && m.FinalValue.Exists && m.FinalValue.Value != 0) {
            // Dividing by the final value makes a falling response rise too: with a final value of
            // -50, position -5 counts as 0.1.
            const double t10 = FirstReach(s, n, 1 / m.FinalValue.Value, 0.1);
            if (t10 >= 0) {
                tick("10 % rise", t10, RiseTickHz);
                tick("90 % rise", t10 + m.RiseTime.Value, RiseTickHz);
            }
        }
        if (m.PeakTime.Exists)
            tick("peak", StepTime + m.PeakTime.Value, PeakTickHz);
        if (m.SettlingTime.Exists)
            tick("settling", StepTime + m.SettlingTime.Value, SettlingTickHz);
        // Each a burst under a Hann window, centred on its moment.
        const std::size_t length = SamplesOf(TickSeconds);
        for (const TSoundTick& t : sound.Ticks) {
            const double start = t.SoundTime - TickSeconds / 2;
            // The first whole sample at or after the burst's start, which usually falls between
            // two samples. The loop tries one sample more than the length, and the test on since
            // drops what overhangs.
            const long first = std::lround(std::ceil(start * SoundRate));
            for (std::size_t k = 0; k <= length; ++k) {
                const long at = first + static_cast<long>(k);
                if (at < 0)
                    continue;
                const double since = static_cast<double>(at) / SoundRate - start;
                if (since < 0 || since > TickSeconds)
                    continue;
                const double window = 0.5 - 0.5 * std::cos(2 * Pi * since / TickSeconds);
                AddPut(wave, static_cast<std::size_t>(at), TickLevel * window * std::sin(2 * Pi * t.Hz * since));
            }
        }
    }

    sound.Samples.reserve(wave.size());
    for (double v : wave)
        sound.Samples.push_back(Pcm(v));
    return sound;
}

std::string WavFile(const std::vector<std::int16_t>& samples, int rate)
{
    std::string out;
    // Shifting out the bytes, lowest first, gives the same file whatever the machine's own byte
    // order.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](std::uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    const std::uint32_t channels = 1, bits = 16, block = channels * bits / 8;
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size()) * block;
    out += "RIFF";
    // The bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data chunk's
    // header, then the samples. The sum must fit in 32 bits.
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(channels);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * block);
    u16(block);
    u16(bits);
    out += "data";
    u32(data);
    out.reserve(out.size() + data);
    for (std::int16_t v : samples)
        u16(static_cast<std::uint16_t>(v));
    return out;
}

// A record without samples gives a file of the 44 header bytes alone.
std::string CurrentResponseWav(bool ticks)
{
    TSoundOptions options;
    options.Ticks = ticks;
    return WavFile(ResponseSound(TimePlotRecord, options).Samples, SoundRate);
}

std::string SoundRefusal()
{
    // Asked first, so that a time-plot record still held does not count as playable while the
    // sweep is shown.
    if (ShowingSweep())
        return "Play Response plays the time plot's step response, and the sweep's charts are shown: go back to the "
               "time plot first (the selected response button).";
    if (!TimePlotRecord.Started || TimePlotRecord.Samples.empty())
        return "There is no step response to play yet: the time plot has not run.";
    return "";
}
