#include "support/RandomEvents.h"

#include <vector>

#include "app/ControlTable.h"

namespace {

// The buttons with a handler first, then the read-outs: the order the seeds
// were drawn with.
std::vector<const char*> ClickableButtons()
{
    std::vector<const char*> acting, readouts;
    for (const TButtonRow& b : ButtonRows) {
        bool readout = false;
        for (const TSliderRow& s : SliderRows)
            readout = readout || (s.Readout && std::string_view(s.Readout) == b.Design.Name);
        (readout ? readouts : acting).push_back(b.Design.Name);
    }
    acting.insert(acting.end(), readouts.begin(), readouts.end());
    return acting;
}

} // namespace

std::string RandomEvent(std::mt19937& rng)
{
    static const std::vector<const char*> Buttons = ClickableButtons();
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    if (kind < 45) {
        const TTrackBarDesign& s = SliderRows[std::uniform_int_distribution<int>(0, SliderRowCount - 1)(rng)].Design;
        // The ends are where things break: a third of the moves go there.
        const int where = std::uniform_int_distribution<int>(0, 5)(rng);
        const int pos = where == 0 ? 0 : where == 1 ? s.Max : std::uniform_int_distribution<int>(0, s.Max)(rng);
        return std::string("slider ") + s.Name + " " + std::to_string(pos);
    }
    if (kind < 70)
        return std::string("click ") +
               Buttons[std::uniform_int_distribution<int>(0, static_cast<int>(Buttons.size()) - 1)(rng)];
    return "idle";
}
