#pragma once

// The floor of a sweep's cost: the sweep's recurrence as a bare loop over
// plain local doubles, with the same order of evaluation and the same sine
// calls, measuring the same gains and crossings, and drawing nothing.
struct TFloorResult {
    double Gain[3][13];
    double Lag[3][13];
    double Force, Position, Velocity; // the model's state at the end
};
// path: the index of the signal path in SignalPaths; the closed-loop gains and
// the state a sweep starts from.
TFloorResult SweepFloor(int path, double posGain, double velGain, double force, double posError);
