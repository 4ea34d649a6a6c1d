/*
 * Searches the positions of a setup's sliders for combinations that meet its challenge, and for
 * the one nearest to where the setup leaves them. PlanScan settles the axes and the count.
 * ScanShare then turns each index of its share into positions, has a fresh replay session judge
 * them and keeps the totals and the nearest hit. MergeScan joins shares, which may travel as text
 * through ScanShareText and ReadScanShare. An index alone fixes its positions, so the text need
 * carry only the index for the nearest hit to be rebuilt.
 */
#include "app/ChallengeScan.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/ControlTable.h"
#include "app/Replay.h"
#include "app/Setup.h"
#include "common/Application.h"
#include "common/PlainNumber.h"

namespace {

// A stream that drops everything: the scan's sessions log nothing.
class TNoOutput : public std::ostream {
public:
    // With a null buffer the stream starts in a failed state, so each insertion returns without
    // writing.
    TNoOutput() : std::ostream(nullptr) {}
};

// The sessions of a scan are not the user's scripts: none is handed to the
// session hook (the test suite's record of scripts), and none carries out
// the replay's own setup (the scan carries out its own).
struct TNoSessionHook {
    // The member initialisers run before the constructor's body, so both globals are saved before
    // they are cleared. The destructor puts them back on every way out of the scope, early returns
    // included.
    decltype(OnReplaySessionEnd) Saved = OnReplaySessionEnd;
    std::string SavedSetup = ReplaySetup;
    TNoSessionHook()
    {
        OnReplaySessionEnd = nullptr;
        ReplaySetup.clear();
    }
    ~TNoSessionHook()
    {
        OnReplaySessionEnd = Saved;
        ReplaySetup = SavedSetup;
    }
    TNoSessionHook(const TNoSessionHook&) = delete;
    TNoSessionHook& operator=(const TNoSessionHook&) = delete;
};

// One SplitMix64 step. The state advances through the reference, so successive calls give
// successive draws; the unsigned arithmetic is meant to wrap.
std::uint64_t SplitMix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Each item brings its own leading space, so callers append the result straight to a keyword, and
// no axes give an empty string. There must be a position for each axis.
std::string Joined(const std::vector<TScanAxis>& axes, const std::vector<int>& positions)
{
    std::string t;
    for (std::size_t i = 0; i < axes.size(); ++i)
        t += " " + axes[i].Name + "=" + std::to_string(positions[i]);
    return t;
}

std::string ValuesText(const TScanPlan& plan, const TChallengeState& state)
{
    std::string t;
    // Stops at the shorter list, so a state without targets yields no text instead of reading past
    // its end.
    for (std::size_t i = 0; i < plan.Challenge.Targets.size() && i < state.Targets.size(); ++i) {
        const TTargetState& target = state.Targets[i];
        t += std::string(" ") + TargetRows[target.Row].Key + "=" +
             (target.Measured ? ShortestText(target.Value) : std::string("none"));
    }
    return t;
}

bool ReadCount(const std::string& text, long long& value)
{
    // Eighteen digits reach at most 999999999999999999, which fits a long long, so the loop below
    // cannot overflow. Signs, spaces and empty text are refused. A refusal part way leaves the
    // digits read so far in value.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The count is passed in because a share reports how many it judged itself, not the plan's total.
std::string HeaderText(const TScanPlan& plan, long long tried)
{
    std::string names;
    for (const TScanAxis& a : plan.Axes)
        names += (names.empty() ? "" : ",") + a.Name;
    std::string t = std::string("scan ") + (plan.Sampled ? "sampled " : "exhaustive ") + std::to_string(tried) + " " +
                    (names.empty() ? "-" : names) + "\n";
    t += "combinations " + std::to_string(plan.Combinations) + "\n";
    if (plan.Sampled)
        t += "seed " + std::to_string(ScanSeed) + "\n";
    std::vector<int> start;
    for (const TScanAxis& a : plan.Axes)
        start.push_back(a.Start);
    t += "start" + Joined(plan.Axes, start) + "\n";
    return t;
}

} // namespace

bool PlanScan(const std::string& setupText, int clientWidth, int clientHeight, const std::vector<std::string>& only,
              TScanPlan& plan, std::string& error)
{
    // Declared before the session and so destroyed after it: the hook is still off while the
    // session is torn down.
    const TNoSessionHook noHook;
    plan = TScanPlan{};
    plan.ClientWidth = clientWidth;
    plan.ClientHeight = clientHeight;
    plan.SetupText = setupText;
    TNoOutput none;
    TReplaySession session(clientWidth, clientHeight, none, TReplaySession::TSurfaces::Discarded);
    session.Start();
    TSetup setup = ReadSetup(setupText, session.Form());
    setup.Show.clear(); // judged on the time plot
    // Copied before the first refusal, so the caller can show what was ignored even when the plan
    // fails.
    plan.Ignored = setup.Ignored;
    plan.IgnoredCount = setup.IgnoredCount;
    if (setup.Challenge.Targets.empty()) {
        error = "the setup sets no target (goal.KEY=LIMIT): there is nothing to judge";
        return false;
    }
    plan.Challenge = setup.Challenge;
    for (const std::string& name : only) {
        if (!FindSliderRow(name)) {
            error = "no track bar is called " + name;
            return false;
        }
        if (setup.Challenge.IsLocked(name)) {
            error = "track bar " + name + " is locked by the setup";
            return false;
        }
    }
    // Must come before the axes are built, since their Start is read from the track bars as the
    // setup leaves them.
    session.ApplySetup(setup);
    for (int row = 0; row < SliderRowCount; ++row) {
        const std::string name = SliderRows[row].Design.Name;
        const bool parameter = SliderRows[row].Parameter != nullptr;
        const bool named = std::find(only.begin(), only.end(), name) != only.end();
        // Without names, the parameter sliders that are not locked are taken; with names, just
        // those named, whose locks were checked above. Walking the rows rather than the names
        // keeps the window's order and makes a name given twice one axis.
        if (only.empty() ? !parameter || setup.Challenge.IsLocked(name) : !named)
            continue;
        const TTrackBar* bar = session.Form().FindTrackBar(name);
        plan.Axes.push_back({name, bar->Min, bar->Max, bar->Position()});
    }
    // Starting from 1 means that with no axis to move there is still one combination to judge, the
    // setup as it stands.
    plan.Combinations = 1;
    for (const TScanAxis& a : plan.Axes)
        plan.Combinations = std::min(plan.Combinations * (a.Max - a.Min + 1), 1000000000000000000LL);
    // A total of exactly MaxScanCombinations is still scanned exhaustively.
    plan.Sampled = plan.Combinations > MaxScanCombinations;
    plan.Tried = plan.Sampled ? MaxScanCombinations : plan.Combinations;
    return true;
}

std::vector<int> ScanPositions(const TScanPlan& plan, long long index)
{
    std::vector<int> positions(plan.Axes.size());
    if (plan.Sampled) {
        // Each index seeds a generator of its own, so a draw does not depend on which others were
        // made before it or in which share. The multiplier is odd, so different indices start from
        // different states.
        std::uint64_t state = ScanSeed ^ (static_cast<std::uint64_t>(index) * 0xD1B54A32D192ED03ull);
        for (std::size_t i = 0; i < plan.Axes.size(); ++i) {
            const TScanAxis& a = plan.Axes[i];
            positions[i] = a.Min + static_cast<int>(SplitMix(state) % static_cast<std::uint64_t>(a.Max - a.Min + 1));
        }
        return positions;
    }
    // Mixed radix, the first axis the most significant.
    for (std::size_t i = plan.Axes.size(); i-- > 0;) {
        const TScanAxis& a = plan.Axes[i];
        const long long n = a.Max - a.Min + 1;
        // The last axis changes fastest. With two axes of 3 and 4 positions from 0, index 7 gives
        // 7 % 4 = 3 for the last and leaves 1, so the first gets 1.
        positions[i] = a.Min + static_cast<int>(index % n);
        index /= n;
    }
    return positions;
}

double ScanDistance(const TScanPlan& plan, const std::vector<int>& positions)
{
    double d = 0;
    for (std::size_t i = 0; i < plan.Axes.size(); ++i) {
        const TScanAxis& a = plan.Axes[i];
        // The cast makes this a division of doubles. On a bar from 0 to 100 that starts at 50,
        // position 75 adds 0.25.
        d += static_cast<double>(std::abs(positions[i] - a.Start)) / (a.Max - a.Min);
    }
    return d;
}

TChallengeState JudgeCombination(const TScanPlan& plan, const std::vector<int>& positions)
{
    const TNoSessionHook noHook;
    TNoOutput none;
    TReplaySession session(plan.ClientWidth, plan.ClientHeight, none, TReplaySession::TSurfaces::Discarded);
    session.Start();
    // Read again for each combination, because a setup is read against the form of the session it
    // will be applied to.
    TSetup setup = ReadSetup(plan.SetupText, session.Form());
    setup.Show.clear(); // judged on the time plot
    session.ApplySetup(setup);
    for (std::size_t i = 0; i < plan.Axes.size(); ++i) {
        TTrackBar* bar = session.Form().FindTrackBar(plan.Axes[i].Name);
        // A bar already in place is left alone, so only real moves reach the session as user
        // changes.
        if (bar->Position() != positions[i])
            bar->UserChange(positions[i]);
    }
    for (int run = 0; run < 2; ++run)
        Application->DoIdle();
    // Two runs at one setting should give exactly one judgement; with any other count the global
    // progress is not taken and a default state is returned.
    return ChallengeJudgedRuns == 1 ? ChallengeProgress : TChallengeState{};
}

TScanResult ScanShare(const TScanPlan& plan, int part, int parts)
{
    TScanResult result;
    // Part 2 of 3 judges 1, 4, 7 and so on. Striding spreads the scan evenly, and a part beyond
    // the last index judges nothing. parts must be at least 1 for the loop to advance.
    for (long long index = part - 1; index < plan.Tried; index += parts) {
        const std::vector<int> positions = ScanPositions(plan, index);
        const TChallengeState state = JudgeCombination(plan, positions);
        ++result.Tried;
        if (!state.Met)
            continue;
        ++result.Met;
        const double distance = ScanDistance(plan, positions);
        // Indices rise within a share, so replacing only on a strictly smaller distance keeps the
        // first of equal ones.
        if (result.HaveNearest && !(distance < result.NearestDistance))
            continue;
        result.HaveNearest = true;
        result.NearestIndex = index;
        result.NearestDistance = distance;
        result.Nearest = positions;
        result.NearestValues = ValuesText(plan, state);
    }
    return result;
}

// Counts are added, so each share must be merged just once.
void MergeScan(TScanResult& into, const TScanResult& other)
{
    into.Tried += other.Tried;
    into.Met += other.Met;
    if (!other.HaveNearest)
        return;
    // Ties go to the lower index, which makes the outcome independent of merge order: of 0.25 at
    // index 7 and 0.25 at index 4, the latter stays or wins.
    if (into.HaveNearest && (into.NearestDistance < other.NearestDistance ||
                             (into.NearestDistance == other.NearestDistance && into.NearestIndex < other.NearestIndex)))
        return;
    into.HaveNearest = true;
    into.NearestIndex = other.NearestIndex;
    into.NearestDistance = other.NearestDistance;
    into.Nearest = other.Nearest;
    into.NearestValues = other.NearestValues;
}

std::string ScanReportText(const TScanPlan& plan, const TScanResult& result)
{
    std::string t = HeaderText(plan, result.Tried);
    t += "met " + std::to_string(result.Met) + "\n";
    if (!result.HaveNearest)
        return t + "nearest none\n";
    t += "nearest" + Joined(plan.Axes, result.Nearest) + "\n";
    t += "nearest-distance " + ShortestText(result.NearestDistance) + "\n";
    t += "nearest-values" + result.NearestValues + "\n";
    return t;
}

std::string ScanShareText(const TScanPlan& plan, const TScanResult& result, int part, int parts)
{
    std::string t = "part " + std::to_string(part) + "/" + std::to_string(parts) + "\n" + ScanReportText(plan, result);
    if (result.HaveNearest)
        t += "nearest-index " + std::to_string(result.NearestIndex) + "\n";
    return t;
}

bool ReadScanShare(const TScanPlan& plan, const std::string& text, TScanResult& result)
{
    result = TScanResult{};
    std::istringstream in(text);
    std::string line;
    bool haveTried = false, haveMet = false, nearestNone = false;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        // Without a space the length is npos, and the whole line is the key.
        const std::string key = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "scan") {
            std::istringstream words(rest);
            std::string how, tried;
            words >> how >> tried;
            // The mode must match the plan's, since the same index means different positions in a
            // sampled and an exhaustive scan.
            if (how != (plan.Sampled ? "sampled" : "exhaustive") || !ReadCount(tried, result.Tried))
                return false;
            haveTried = true;
        } else if (key == "met") {
            haveMet = ReadCount(rest, result.Met);
        } else if (key == "nearest") {
            nearestNone = rest == "none";
        } else if (key == "nearest-index") {
            // The bound keeps ScanPositions within the plan's range when the index is turned back
            // into positions.
            if (!ReadCount(rest, result.NearestIndex) || result.NearestIndex >= plan.Tried)
                return false;
            result.HaveNearest = true;
        } else if (key == "nearest-values") {
            // Puts back the leading space that splitting off the key removed, as ValuesText writes
            // it.
            result.NearestValues = " " + rest;
        }
    }
    // The last test demands exactly one of an index and "nearest none"; a text with both or
    // neither is refused.
    if (!haveTried || !haveMet || result.Met > result.Tried || (result.HaveNearest == nearestNone))
        return false;
    if (result.HaveNearest) {
        // Recomputed from the index rather than parsed, so MergeScan compares distances that all
        // come from the same calculation.
        result.Nearest = ScanPositions(plan, result.NearestIndex);
        result.NearestDistance = ScanDistance(plan, result.Nearest);
    }
    return true;
}

bool ParseScanShare(const std::string& text, int& part, int& parts)
{
    const std::size_t slash = text.find('/');
    long long k = 0, n = 0;
    // Read into locals, so part and parts stay untouched on failure. "1/2/3" fails because the
    // second slash is no digit.
    if (slash == std::string::npos || !ReadCount(text.substr(0, slash), k) || !ReadCount(text.substr(slash + 1), n))
        return false;
    // Also makes the casts to int below lossless. "2/8" passes; "0/4" and "5/4" do not.
    if (k < 1 || n < 1 || k > n || n > MaxScanShares)
        return false;
    part = static_cast<int>(k);
    parts = static_cast<int>(n);
    return true;
}
