#include "app/ControlTable.h"

#include "common/NumberFormat.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"

std::string ReadoutText(const TSliderRow& row, int position)
{
    return FloatToStrF(row.Value(position), row.ReadoutPrecision, row.ReadoutDigits);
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
