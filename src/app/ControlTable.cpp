#include "app/ControlTable.h"

#include "app/Challenge.h"
#include "model/HiddenValues.h"

#include "common/NumberFormat.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"

std::string ReadoutText(const TSliderRow& row, int position)
{
    return FloatToStrF(row.Value(position), row.ReadoutPrecision, row.ReadoutDigits);
}

std::string SliderValueWords(const TTrackBar& bar)
{
    if (ValueHidden(bar))
        return HiddenValueText;
    const TSliderRow* row = FindSliderRow(bar.Name);
    if (row && row->Value)
        return ReadoutText(*row, bar.Position());
    return std::to_string(bar.Max - bar.Position());
}

std::string ButtonAccessibleName(const TButtonRow& row, std::string_view caption)
{
    // A switch keeps the table's name whatever its caption says ("Not
    // Controlling", "TO TIME PLOT"): its state tells that.
    if (row.Switch != TSwitch::None || caption == row.Design.Caption)
        return row.AccessibleName;
    const auto first = caption.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(caption.substr(first, caption.find_last_not_of(" \t\r\n") - first + 1));
}

bool ButtonOn(const TButtonRow& row)
{
    switch (row.Switch) {
    case TSwitch::Controller:
        return SimState.Controlling;
    case TSwitch::Response:
        // The button reads "TO TIME PLOT" exactly while its path is selected.
        return Selection == SignalPathOf(row.Design.Name);
    case TSwitch::None:
        break;
    }
    return false;
}
