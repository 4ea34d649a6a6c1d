#include "app/PlotDescription.h"

#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"

namespace {

// "ERROR TO FORCE" as "error to force".
std::string Lower(const char* text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

std::string PlotName()
{
    if (DisplayMode >= 2 && Selection >= 0 && Selection < SignalPathCount)
        return "Frequency response, " + Lower(SignalPaths[Selection].Title);
    return "Step response";
}

std::string PlotDescription()
{
    if (DisplayMode >= 2 && Selection >= 0 && Selection < SignalPathCount)
        return DisplayMode == 2 ? "Measuring." : "Measured.";
    return Running ? "Reference, position, velocity and force against time." : "";
}
