/*
 * Puts the process-wide variables back to their starting values, then connects a window to its
 * host and canvases. InitProcessState walks the ProcessVariables table, and StartProgram calls it
 * before storing anything, because the pointers and panel tops it sets are entries of that same
 * table. FormCreate runs last, once those globals and the form's own members are filled in.
 */
#include "app/Startup.h"

#include "app/Challenge.h"
#include "app/SessionRecord.h"
#include "app/Theory.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/FrequencySweep.h"
#include "frequency/KeptSweep.h"
#include "frequency/SweepRecord.h"
#include "model/HiddenValues.h"
#include "model/SimState.h"
#include "timeplot/KeptRuns.h"
#include "timeplot/RunRecord.h"
#include "timeplot/TimeResponse.h"

#include <iterator>
#include <type_traits>

namespace {

// A variable as the program starts it: value-initialised (an array element
// by element).
template <auto& Variable>
void StartAfresh()
{
    using T = std::remove_reference_t<decltype(Variable)>;
    // An array cannot be assigned as a whole, so its elements are assigned one by one.
    if constexpr (std::is_array_v<T>) {
        for (auto& element : Variable)
            element = std::remove_reference_t<decltype(element)>{};
    } else {
        Variable = T{};
    }
}

// Makes the text and the function from one token, so an entry's name cannot disagree with the
// variable it resets.
#define QUORVEL4_FRESH(name) {#name, StartAfresh<name>}

} // namespace

const TProcessVariable ProcessVariables[] = {
    QUORVEL4_FRESH(SimState),     QUORVEL4_FRESH(PlotGeometry),   QUORVEL4_FRESH(FormCanvas),
    QUORVEL4_FRESH(PanelTops),    QUORVEL4_FRESH(DisplayMode),    QUORVEL4_FRESH(Selection),
    QUORVEL4_FRESH(Running),      QUORVEL4_FRESH(TimePlotHeld),   QUORVEL4_FRESH(PerfFrequency),
    QUORVEL4_FRESH(Application),  QUORVEL4_FRESH(Quorvel4),       QUORVEL4_FRESH(TraceLines),
    QUORVEL4_FRESH(PrevColumn),   QUORVEL4_FRESH(TimePlotRecord), QUORVEL4_FRESH(SweepFreq),
    QUORVEL4_FRESH(SweepTime),    QUORVEL4_FRESH(SweepRecord),  QUORVEL4_FRESH(KeptRuns),     QUORVEL4_FRESH(KeptSweep),
    QUORVEL4_FRESH(TheoryChoice), QUORVEL4_FRESH(Challenge),      QUORVEL4_FRESH(ChallengeProgress),
    QUORVEL4_FRESH(ChallengeSucceeded), QUORVEL4_FRESH(ChallengeJudgedRuns), QUORVEL4_FRESH(ChallengeRuns), QUORVEL4_FRESH(HiddenValues),
};
const int ProcessVariableCount = static_cast<int>(std::size(ProcessVariables));

const char* const ProcessSettings[] = {"DecimalSeparator", "TracePaletteIndex", "ChartGrid", "KeepTimePlotRecord",
                                       "ReplayFigure", "OnReplaySessionEnd", "ReplaySetup", "SessionRecording"};
const int ProcessSettingCount = static_cast<int>(std::size(ProcessSettings));

void InitProcessState()
{
    for (const TProcessVariable& variable : ProcessVariables)
        variable.StartAfresh();
}

void StartProgram(TQuorvel4& form, TApplication& app, TFormHost& host, TCanvas& formCanvas, TCanvas& imageCanvas)
{
    // Has to come first: run later, it would null Application, Quorvel4 and FormCanvas and zero
    // PanelTops again.
    InitProcessState();
    Application = &app;
    Quorvel4 = &form;
    form.Host = &host;
    form.Canvas = &formCanvas;
    FormCanvas = &formCanvas;
    // Read before FormCreate, so these are the tops the controls have on entry.
    PanelTops = {form.Button4.Top, form.Button5.Top, form.Button6.Top,
                 form.ErrForce.Top, form.ErrPos.Top, form.TargetPos.Top};
    form.Image1.Canvas = &imageCanvas;
    imageCanvas.BrushColor = clWhite; // the image is a white bitmap
    // Lives to the end of the function and so spans FormCreate.
    const TStartUpScope startUp(form);
    form.FormCreate();
}
