#pragma once
#include <cstddef>
#include <memory>
#include <string>

// What a time-plot run computed, kept beside the drawing: one sample per
// plotted column (every ten steps), in the model's own units before any
// scaling or rounding, and the parameters the run used.
struct TRunSample {
    int Column;          // pixels right of the plot's left edge
    double MassPosition; // px, positive up
    double MassVelocity; // px/s
    double Force;        // model units
    // column / 200 s: the sample is the state after 10 * column + 1 steps.
    double Time() const { return Column / 200.0; }
};

struct TRunParameters {
    double PosGain = 0;
    double VelGain = 0;
    double LoadMass = 0;
    double TotalMass = 0;
    double SpringRate = 0;
    double DampingRate = 0;
    double StepHeight = 0; // px: the reference from column 30 on
    bool Controlling = false;
    int ClientWidth = 0;   // the run plots columns 0 to ClientWidth - 251
    double PlottedTime = 0; // (ClientWidth - 251) * 5 ms
    // The force applied in the run's first step: the last force of the run
    // before (each run starts from rest at 0 but keeps that force), model
    // units.
    double InitialForce = 0;
    double TimeStep = 0;   // s, of the model
};

// The samples of a run: storage for the whole run is had once, before it
// starts, and the run writes through a pointer of its own, so that keeping
// them costs the run next to nothing.
class TSampleList {
public:
    std::size_t size() const { return Count; }
    bool empty() const { return Count == 0; }
    const TRunSample& operator[](std::size_t i) const { return Data[i]; }
    const TRunSample* begin() const { return Data.get(); }
    const TRunSample* end() const { return Data.get() + Count; }
    // Empties the list and makes room for n samples; where the first goes.
    TRunSample* Prepare(std::size_t n)
    {
        Count = 0;
        if (n > Capacity) {
            Data.reset(new TRunSample[n]); // not initialised: the run writes each
            Capacity = n;
        }
        return Data.get();
    }
    // The samples written up to `end` (from Prepare's pointer on) are kept.
    void Keep(const TRunSample* last) { Count = static_cast<std::size_t>(last - Data.get()); }
    void clear() { Count = 0; }
    // The same samples as other, in storage of this list's own.
    void CopyFrom(const TSampleList& other)
    {
        TRunSample* to = Prepare(other.Count);
        for (std::size_t i = 0; i < other.Count; ++i)
            *to++ = other.Data[i];
        Keep(to);
    }

private:
    std::unique_ptr<TRunSample[]> Data;
    std::size_t Count = 0, Capacity = 0;
};

struct TRunRecord {
    TRunParameters Parameters;
    TSampleList Samples;
    // False while the run goes on, and for good when it ended in a
    // floating-point error: the samples are those drawn before it.
    bool Complete = false;
    std::string Error; // the error's text when it is incomplete
    bool Started = false; // false until a time plot has run
};

// The reference of a sample, px: the step from column 30 on (the value the
// run set, not kept per sample).
inline double TargetOf(const TRunRecord& record, const TRunSample& sample);

// The record of the last time-plot run (the one shown, or the one under way).
extern TRunRecord TimePlotRecord;
// On (the default): each run fills TimePlotRecord. Off: it keeps nothing
// (for measuring what the record costs).
extern bool KeepTimePlotRecord;

// The time of the reference step, s (column 30).
inline constexpr double StepTime = 0.15;
inline constexpr int StepColumn = 30;

inline double TargetOf(const TRunRecord& record, const TRunSample& sample)
{
    return sample.Column >= StepColumn ? record.Parameters.StepHeight : 0;
}
