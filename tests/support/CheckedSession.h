#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "app/Replay.h"

// A replay session that checks, after every script line, what must always
// hold: the mass invariant, the legal run-loop states, sane coordinates,
// read-outs that match their sliders and errors only from a sweep.
class TCheckedSession {
public:
    explicit TCheckedSession(int width = 700, int height = 560);
    // Runs one line; returns an empty string or what went wrong.
    std::string Step(const std::string& line);
    // Every line so far, as a script that reproduces the session.
    std::string Script() const;
    const std::vector<std::string>& Errors() const { return ErrorLines; }
    int Sweeps() const { return SweepCount; }
    // What the last line printed.
    std::string LastOutput() const { return Out.str(); }

private:
    std::string CheckState() const;
    std::ostringstream Out;
    TReplaySession Session;
    std::vector<std::string> Lines;
    std::vector<std::string> ErrorLines;
    bool Operated[6] = {true, true, true, false, false, true}; // Gain3 Gain2 Mass Spring Damp Stepreference
    int SweepCount = 0;
};
