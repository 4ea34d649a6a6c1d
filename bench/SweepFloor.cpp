/*
 * Simulates the closed loop for three test plants at thirteen frequencies each and measures gain
 * and lag between two chosen signals. The path number is a run-time value, so SweepFloor hands it
 * to FloorOf, which picks the matching Floor instantiation. Inside Floor the signals are then
 * fixed at compile time, and Signal reads the right local without a branch in the inner loop.
 */
#include "SweepFloor.h"

#include <cmath>
#include <utility>

#include "frequency/SignalPaths.h"
#include "frequency/TestPlants.h"

// The local that holds a field of the model.
template <double TSimState::*Field>
static double Signal(double target, double posError, double force, double position)
{
    if constexpr (Field == &TSimState::Target)
        return target;
    else if constexpr (Field == &TSimState::PosError)
        return posError;
    else if constexpr (Field == &TSimState::Force)
        return force;
    else {
        static_assert(Field == &TSimState::MassPosition, "the floor keeps the target, the position error, the force and the position");
        return position;
    }
}

template <std::size_t Path>
static TFloorResult Floor(double posGain, double velGain, double force, double posError)
{
    constexpr TSignalPath path = SignalPaths[Path];
    const double pi = 3.14159265358979323846;
    const double dt = 0.0005;
    TFloorResult r{};
    double target = 0;
    for (int row = 0; row < 3; ++row) {
        const double d = TestPlants[row].DampingRate, k = TestPlants[row].SpringRate;
        const double m = 0.2 + TestPlants[row].LoadMass; // the base mass and the load
        double freq = 0.015915494309189534;
        double inCross = 0, outCross = 0;
        for (int point = 0; point < 13; ++point) {
            // Position and velocity restart at zero for each point, but force carries over from
            // the previous one, so the order of rows and points affects the results.
            double x = 0, v = 0, a = 0, time = 0, sumIn = 0, sumOut = 0, prevIn = 0, prevOut = 0;
            int cycles = 0;
            while (cycles < 8) {
                target = 200 * std::sin(2 * pi * freq * time);
                a = (force - d * v - k * x) / m;
                // Position must be updated before velocity, since it needs the velocity from the
                // start of the step.
                x = (0.5 * a * dt + v) * dt + x;
                v = v + a * dt;
                posError = target - x;
                const double velError = posGain * posError - v;
                force = velGain * velError;
                const double in = Signal<path.Input>(target, posError, force, x);
                const double out = Signal<path.Output>(target, posError, force, x);
                sumIn += in * in;
                sumOut += out * out;
                // Crossings are taken from the eighth cycle only, while the sums cover all eight.
                if (cycles == 7) {
                    if (in < 0 && prevIn >= 0)
                        inCross = time;
                    prevIn = in;
                    if (out < 0 && prevOut >= 0)
                        outCross = time;
                    prevOut = out;
                }
                time = time + dt;
                if (freq * time >= 1)
                    time = 0;
                // Time is exactly zero only after the reset above, so this counts completed
                // cycles.
                if (time == 0)
                    ++cycles;
            }
            r.Gain[row][point] = std::sqrt(sumOut / sumIn);
            r.Lag[row][point] = outCross - inCross;
            // Twelve equal ratios span a factor of 130: 0.1 rad/s at the first point, 13 rad/s at
            // the last.
            freq = freq * std::exp(std::log(130.0) / 12);
            r.Force = force;
            r.Position = x;
            r.Velocity = v;
        }
    }
    return r;
}

template <std::size_t... Path>
static TFloorResult FloorOf(int path, double posGain, double velGain, double force, double posError,
                            std::index_sequence<Path...>)
{
    // The fold stops at the first match; a path outside the table leaves the result all zeros.
    TFloorResult r{};
    (void)((path == static_cast<int>(Path) && (r = Floor<Path>(posGain, velGain, force, posError), true)) || ...);
    return r;
}

TFloorResult SweepFloor(int path, double posGain, double velGain, double force, double posError)
{
    return FloorOf(path, posGain, velGain, force, posError, std::make_index_sequence<SignalPathCount>{});
}
