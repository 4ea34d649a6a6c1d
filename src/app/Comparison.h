#pragma once
#include <string>
#include <string_view>

#include "timeplot/KeptRuns.h"

// The kept-runs commands of the command table ("keep-run", "remove-kept-run",
// "clear-kept-runs") and the replay's "keep", "remove-kept N", "clear-kept":
// each changes the kept runs, which the time plot draws from its next run
// on, and tells the user what happened through the application's notice.
// While a finished sweep is shown, "keep" keeps the sweep (KeptSweep), which
// the next sweeps of its path draw behind theirs; clearing lets it go too.
struct TKeptRunsNotice {
    std::string Text;
    // A notice the user must see (a run let go, nothing to keep or to
    // remove); the others the plot and its description show anyway.
    bool Important = false;
};
TKeptRunsNotice KeepThisRun();
TKeptRunsNotice RemoveKeptRunNumber(int number); // from 1, the oldest
TKeptRunsNotice RemoveOldestKeptRun();
TKeptRunsNotice ClearAllKeptRuns();
// A command of the table by its id; false for another id.
bool CarryOutKeptRunsCommand(std::string_view id);

// The comparison in the measurements: a row per run (the live run, 0, then
// each kept run), the parameters that differ from the live run, and each
// measure of the kept run beside the live run's with the difference
// ("overshoot 12.40 % → 4.10 %, −8.30 points"). Empty without kept runs.
std::string ComparisonText(const TStepMeasures& live, std::string_view decimal = ".");
// The most recent kept run against the live run in words ("Compared with the
// kept run at velocity gain 7.5: overshoot down from 12.4 % to 4.1 %,
// settling 0.61 s sooner."), or empty without kept runs.
std::string ComparisonWords(const TStepMeasures& live);
