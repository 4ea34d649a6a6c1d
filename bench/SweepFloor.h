#pragma once

// The floor of a sweep's cost: the sweep's recurrence as a bare loop over
// plain local doubles, with the same order of evaluation and the same sine
// calls, measuring the same gains and crossings, and drawing nothing.
struct TFloorResult {
    double Gain[3][13];
    double Lag[3][13];
    double Force, Position, Velocity; // the model's state at the end
};
// selection 0 error to force, 1 error to position, 2 target to position;
// the closed-loop gains and the state a sweep starts from.
TFloorResult SweepFloor(int selection, double posGain, double velGain, double force, double posError);
