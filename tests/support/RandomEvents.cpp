#include "support/RandomEvents.h"

namespace {

struct TSlider {
    const char* Name;
    int Max;
};
const TSlider Sliders[6] = {{"Gain3", 100}, {"Gain2", 100}, {"Mass", 200},
                            {"Spring", 500}, {"Damp", 1000}, {"Stepreference", 100}};
const char* const Buttons[9] = {"Button3", "ErrForce", "ErrPos", "TargetPos", "Button1",
                                "Button2", "Button4", "Button5", "Button6"};

} // namespace

std::string RandomEvent(std::mt19937& rng)
{
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    if (kind < 45) {
        const TSlider& s = Sliders[std::uniform_int_distribution<int>(0, 5)(rng)];
        // The ends are where things break: a third of the moves go there.
        const int where = std::uniform_int_distribution<int>(0, 5)(rng);
        const int pos = where == 0 ? 0 : where == 1 ? s.Max : std::uniform_int_distribution<int>(0, s.Max)(rng);
        return std::string("slider ") + s.Name + " " + std::to_string(pos);
    }
    if (kind < 70)
        return std::string("click ") + Buttons[std::uniform_int_distribution<int>(0, 8)(rng)];
    return "idle";
}
