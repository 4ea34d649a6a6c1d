#include "frequency/ResponseSelection.h"

#include "common/PlotGeometry.h"
#include "frequency/FrequencySweep.h"
#include "model/SimState.h"
#include "timeplot/TimeResponse.h"

const char* const ResponseCaptions[3] = {"Err --> Force", "Err --> Position", "Target --> Position"};
const char* const ResponseTitles[3] = {"ERROR TO FORCE", "ERROR TO POSITION", "TARGET TO POSITION"};

void ResponseButtonClick(int code, TButton& button)
{
    if (Selection == 3)
        Selection = code;
    else if (Selection == code)
        Selection = 3;

    button.SetCaption(Selection == code ? "TO TIME PLOT" : ResponseCaptions[code]);

    if (Selection == code) {
        DisplayMode = 2;
    } else if (Selection == 3) {
        DisplayMode = 1;
        Running = true;
        ClearPlotArea();
    }
}

void RunSweepBranch()
{
    ClearPlotArea();
    switch (Selection) {
    case 0:
        RunFrequencySweep(&TSimState::PosError, &TSimState::Force);
        break;
    case 1:
        RunFrequencySweep(&TSimState::PosError, &TSimState::MassPosition);
        break;
    case 2:
        RunFrequencySweep(&TSimState::Target, &TSimState::MassPosition);
        break;
    default:
        DisplayMode = 1;
        break;
    }
}
