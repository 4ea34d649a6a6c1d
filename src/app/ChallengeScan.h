#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/Challenge.h"
#include "timeplot/StepMeasures.h"

// Whether a challenge can be met at all, and where nearest: the combinations
// of the positions of the track bars a student may move, each judged as the
// live check judges it.
//
// A combination is judged on what a student sees who opens the setup and
// moves those track bars straight to it: a session started afresh, the setup
// carried out (its time plot: a response it shows is not), the scanned track
// bars moved to the combination in the window's order, two runs of the
// program's run loop, and the live check's judgement of the second
// (ChallengeAfterRun). The window draws into surfaces that keep nothing; the
// runs, their records and so their measures are those of a drawn session.
//
// Scanned: the five parameter sliders less the locked ones, or the track bars
// named (the step-height slider only when named: the model is linear, so the
// step's height changes no measure but by the pixels' rounding, and at its
// top there is no step at all). Up to MaxScanCombinations combinations all
// are judged (exhaustive); beyond, that many are drawn uniformly and
// independently of each other from a fixed seed (sampled; one may come twice).
//
// The nearest meeting combination: the least sum, over the scanned track
// bars, of the distance from the start's position as a share of the bar's
// range (|pos - start| / (Max - Min)); of equal ones, the first in the
// scan's order.
inline constexpr long long MaxScanCombinations = 200000;
inline constexpr std::uint64_t ScanSeed = 20270103;

struct TScanAxis {
    std::string Name;
    int Min = 0, Max = 0;
    int Start = 0; // the position after the setup
};

struct TScanPlan {
    int ClientWidth = 0, ClientHeight = 0;
    std::string SetupText;
    std::string Ignored;              // what the setup's reader ignored (TSetup's)
    long IgnoredCount = 0;
    TChallenge Challenge;
    std::vector<TScanAxis> Axes;      // in the window's order
    long long Combinations = 1;       // of all positions of the axes (capped at 10^18)
    bool Sampled = false;
    long long Tried = 1;              // how many are judged
};

// The plan of a scan of a setup; false with a reason in error for a setup
// with no target, a named track bar that is not one, or is locked.
bool PlanScan(const std::string& setupText, int clientWidth, int clientHeight, const std::vector<std::string>& only,
              TScanPlan& plan, std::string& error);

// The positions of the scan's combination number index (0 to Tried - 1), one
// per axis.
std::vector<int> ScanPositions(const TScanPlan& plan, long long index);
// Its distance from the start.
double ScanDistance(const TScanPlan& plan, const std::vector<int>& positions);

// One combination judged: the live check's state after its second run.
TChallengeState JudgeCombination(const TScanPlan& plan, const std::vector<int>& positions);

// What a share of the scan found: the combinations index with index % parts
// == part - 1 (part from 1 to parts).
struct TScanResult {
    long long Tried = 0;
    long long Met = 0;
    bool HaveNearest = false;
    long long NearestIndex = 0;
    double NearestDistance = 0;
    std::vector<int> Nearest;      // its positions
    std::string NearestValues;     // its target values: " KEY=VALUE" each
};
TScanResult ScanShare(const TScanPlan& plan, int part, int parts);
// Two shares as one.
void MergeScan(TScanResult& into, const TScanResult& other);

// The report, one item a line, words separated by single spaces:
//   scan exhaustive|sampled TRIED NAME,NAME...   (the scanned track bars; "-" for none)
//   combinations TOTAL                           (of all positions)
//   seed SEED                                    (sampled only)
//   start NAME=POS ...
//   met COUNT
//   nearest NAME=POS ...  or  nearest none
//   nearest-distance D                           (only with a nearest)
//   nearest-values KEY=VALUE ...                 (its target values, in the challenge's order)
// A share's (ScanShareText) has first "part K/N", and "nearest-index I" after
// the nearest's distance; its TRIED is the share's. Numbers are the shortest
// text that reads back as the same double ("inf" for an unbounded margin).
std::string ScanReportText(const TScanPlan& plan, const TScanResult& result);
std::string ScanShareText(const TScanPlan& plan, const TScanResult& result, int part, int parts);
// A share's text read back (the parent's merge); false when it is not one of
// this plan.
bool ReadScanShare(const TScanPlan& plan, const std::string& text, TScanResult& result);

// "K/N" with 1 <= K <= N <= MaxScanShares.
inline constexpr int MaxScanShares = 1024;
bool ParseScanShare(const std::string& text, int& part, int& parts);
