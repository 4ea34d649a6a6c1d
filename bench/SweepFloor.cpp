#include "SweepFloor.h"

#include <cmath>

template <int Selection>
static TFloorResult Floor(double posGain, double velGain, double force, double posError)
{
    const double pi = 3.14159265358979323846;
    const double dt = 0.0005;
    const double damping[3] = {0, 100, 0}, spring[3] = {250, 0, 0}, mass[3] = {0.2, 0.2, 20.2};
    TFloorResult r{};
    double target = 0;
    for (int row = 0; row < 3; ++row) {
        const double d = damping[row], k = spring[row], m = mass[row];
        double freq = 0.015915494309189534;
        double inCross = 0, outCross = 0;
        for (int point = 0; point < 13; ++point) {
            double x = 0, v = 0, a = 0, time = 0, sumIn = 0, sumOut = 0, prevIn = 0, prevOut = 0;
            int cycles = 0;
            while (cycles < 8) {
                target = 200 * std::sin(2 * pi * freq * time);
                a = (force - d * v - k * x) / m;
                x = (0.5 * a * dt + v) * dt + x;
                v = v + a * dt;
                posError = target - x;
                const double velError = posGain * posError - v;
                force = velGain * velError;
                const double in = Selection == 2 ? target : posError;
                const double out = Selection == 0 ? force : x;
                sumIn += in * in;
                sumOut += out * out;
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
                if (time == 0)
                    ++cycles;
            }
            r.Gain[row][point] = std::sqrt(sumOut / sumIn);
            r.Lag[row][point] = outCross - inCross;
            freq = freq * std::exp(std::log(130.0) / 12);
            r.Force = force;
            r.Position = x;
            r.Velocity = v;
        }
    }
    return r;
}

TFloorResult SweepFloor(int selection, double posGain, double velGain, double force, double posError)
{
    switch (selection) {
    case 0:
        return Floor<0>(posGain, velGain, force, posError);
    case 1:
        return Floor<1>(posGain, velGain, force, posError);
    default:
        return Floor<2>(posGain, velGain, force, posError);
    }
}
