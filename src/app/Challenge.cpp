/*
 * Judges a student's time-plot runs against a challenge's targets and words the results.
 * StartChallenge installs a challenge in the globals below and clears the progress kept there.
 * ChallengeAfterRun then counts consecutive complete runs at one setting and passes the second to
 * JudgeChallenge, whose result stays in ChallengeProgress. The text functions read only the
 * challenge and state handed to them, apart from the constant target table.
 */
#include "app/Challenge.h"

#include <algorithm>
#include <cmath>

#include "app/ControlTable.h"
#include "app/Quorvel4.h"
#include "app/Theory.h"
#include "app/TraceCursor.h"
#include "common/PlainNumber.h"
#include "common/RunLoop.h"
#include "model/HiddenValues.h"
#include "timeplot/RunRecord.h"

TChallenge Challenge;
TChallengeState ChallengeProgress;
bool ChallengeSucceeded = false;
long ChallengeJudgedRuns = 0;
TChallengeRuns ChallengeRuns;

namespace {

bool SameSetting(const TRunParameters& a, const TRunParameters& b)
{
    // Exact comparison, so the smallest change in a parameter makes a new setting, and so does a
    // different client width.
    return a.PosGain == b.PosGain && a.VelGain == b.VelGain && a.LoadMass == b.LoadMass && a.TotalMass == b.TotalMass &&
           a.SpringRate == b.SpringRate && a.DampingRate == b.DampingRate && a.StepHeight == b.StepHeight &&
           a.Controlling == b.Controlling && a.ClientWidth == b.ClientWidth;
}

} // namespace

int FindTargetRow(const std::string& key)
{
    for (int i = 0; i < TargetRowCount; ++i)
        if (key == TargetRows[i].Key)
            return i;
    return -1;
}

bool TChallenge::IsLocked(const std::string& bar) const
{
    return std::find(Locked.begin(), Locked.end(), bar) != Locked.end();
}

bool TChallenge::IsHidden(const std::string& bar) const
{
    return std::find(Hidden.begin(), Hidden.end(), bar) != Hidden.end();
}

bool ValueHidden(const TTrackBar& bar) { return Challenge.IsHidden(bar.Name); }

bool TheoryWithheld() { return Challenge.TheoryOff || !Challenge.Hidden.empty(); }

TChallengeState JudgeChallenge(const TChallenge& challenge, const TStepMeasures& measures)
{
    TChallengeState state;
    state.Judged = true;
    state.Met = true;
    bool marginsKnown = false;
    TLoopMargins margins;
    for (const TTarget& target : challenge.Targets) {
        // Row is used as an index without a range check, so the -1 that FindTargetRow gives for an
        // unknown key must be rejected before a target is built.
        const TTargetRow& row = TargetRows[target.Row];
        TTargetState t;
        t.Row = target.Row;
        t.Limit = target.Limit;
        if (row.Source == TTargetSource::Measure) {
            const TMeasure& m = measures.*row.Field;
            t.Measured = m.Exists;
            // With a limit of 2, an error of -3 counts as 3 and fails; compared with its sign it
            // would pass.
            t.Value = row.Magnitude ? std::fabs(m.Value) : m.Value;
            t.Missing = m.Missing;
        } else {
            // The margins depend only on the run's parameters, so they are computed at the first
            // margin target and reused for the next.
            if (!marginsKnown) {
                margins = OuterLoopMargins(ModelParametersOf(measures.Parameters));
                marginsKnown = true;
            }
            const bool gain = row.Source == TTargetSource::GainMargin;
            if (!margins.Exists) {
                t.Missing = margins.Note.empty() ? "no loop with the controller off" : margins.Note;
            } else if (gain ? !margins.PhaseCrossover : !margins.GainCrossover) {
                // No crossover: the margin is unbounded, which meets any limit.
                t.Measured = true;
                // Infinity passes because both margin rows are AtLeast; ChallengeLines recognises
                // it and prints "no crossover" in place of a number.
                t.Value = INFINITY;
            } else {
                t.Measured = true;
                t.Value = gain ? margins.GainMarginDb : margins.PhaseMargin;
            }
        }
        // The limit itself passes in either sense. A target without a value keeps Met false, so a
        // missing measure fails the whole challenge.
        if (t.Measured)
            t.Met = row.Sense == TTargetSense::AtMost ? t.Value <= t.Limit : t.Value >= t.Limit;
        if (!t.Met)
            state.Met = false;
        state.Targets.push_back(t);
    }
    // Without targets the loop never clears Met, and a challenge that only locks or hides sliders
    // would count as met.
    if (challenge.Targets.empty())
        state.Met = false;
    return state;
}

void StartChallenge(const TChallenge& challenge)
{
    Challenge = challenge;
    // The parameters behind the hidden track bars, for the texts, tables and
    // figures of the layers below, which know no challenge.
    HiddenValues = THiddenValues{};
    for (const std::string& name : challenge.Hidden) {
        const TSliderRow* row = FindSliderRow(name);
        if (!row)
            continue;
        // The chain picks the flag to set. Its last branch takes whatever the others do not name,
        // so a slider for a further parameter needs a branch of its own.
        const auto p = row->Parameter;
        (p == &TSimState::PosGain        ? HiddenValues.PosGain
         : p == &TSimState::VelGain      ? HiddenValues.VelGain
         : p == &TSimState::LoadMass     ? HiddenValues.LoadMass
         : p == &TSimState::SpringRate   ? HiddenValues.SpringRate
         : p == &TSimState::DampingRate  ? HiddenValues.DampingRate
                                         : HiddenValues.StepHeight) = true;
    }
    // Comes after Challenge and HiddenValues are set, since ValueHidden answers from the new
    // challenge.
    if (Quorvel4)
        Quorvel4->ShowReadouts();
    ChallengeProgress = TChallengeState{};
    ChallengeSucceeded = false;
    ChallengeJudgedRuns = 0;
    ChallengeRuns = TChallengeRuns{};
}

bool ChallengeAfterRun()
{
    // An incomplete run leaves the count as it was, neither adding to it nor restarting it.
    if (Challenge.Targets.empty() || !TimePlotRecord.Started || !TimePlotRecord.Complete)
        return false;
    const TRunParameters& p = TimePlotRecord.Parameters;
    TChallengeRuns& runs = ChallengeRuns;
    // Runs at settings A, A, A, B, B count 1, 2, 3, 1, 2, so the second and fifth are judged; A,
    // B, A judges none. The comparison must precede the update of Last.
    runs.AtSetting = runs.HaveLast && SameSetting(p, runs.Last) ? runs.AtSetting + 1 : 1;
    runs.Last = p;
    runs.HaveLast = true;
    if (runs.AtSetting != 2)
        return false;
    ChallengeProgress = JudgeChallenge(Challenge, MeasureStep(TimePlotRecord));
    ++ChallengeJudgedRuns;
    // ChallengeProgress follows the latest judged run and may fall back to not met, while
    // ChallengeSucceeded stays set until the next StartChallenge.
    if (!ChallengeProgress.Met || ChallengeSucceeded)
        return false;
    ChallengeSucceeded = true;
    return true;
}

std::string TargetWords(const TTarget& target)
{
    const TTargetRow& row = TargetRows[target.Row];
    return std::string(row.Name) + (row.Sense == TTargetSense::AtMost ? " at most " : " at least ") +
           ShortestText(target.Limit) + " " + row.Unit;
}

std::vector<std::string> ChallengeLines(const TChallenge& challenge, const TChallengeState& state)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < challenge.Targets.size(); ++i) {
        std::string line = TargetWords(challenge.Targets[i]) + ": ";
        // After StartChallenge the state holds no targets, so the size check also keeps the index
        // below in range.
        if (!state.Judged || i >= state.Targets.size()) {
            line += "not yet judged";
        } else {
            const TTargetState& t = state.Targets[i];
            const TTargetRow& row = TargetRows[t.Row];
            line += t.Met ? "met" : "not yet";
            if (!t.Measured)
                line += " (" + t.Missing + ")";
            else if (std::isinf(t.Value))
                line += " (no crossover)";
            else
                line += " (" + CursorNumber(t.Value) + " " + row.Unit + ")";
        }
        lines.push_back(line);
    }
    return lines;
}

std::string ChallengeSuccessWords(const TChallenge& challenge)
{
    std::string t = "Challenge met";
    if (!challenge.Title.empty())
        t += ": " + challenge.Title;
    t += ". Every target is met:";
    for (std::size_t i = 0; i < challenge.Targets.size(); ++i)
        t += (i ? "; " : " ") + TargetWords(challenge.Targets[i]);
    return t + ".";
}
