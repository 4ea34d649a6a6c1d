#pragma once
#include <string>
#include <string_view>

#include "common/Controls.h"
#include "model/SimState.h"

// The window's track bars and buttons, one row each: everything known about a
// control outside the code that draws it. The window (Quorvel4.h), its
// handlers, the page, the tests and the fuzz dictionary read these rows; a new
// slider or button is a new row here, a member and a handler in TQuorvel4.

// The handlers' arithmetic from a slider's position to its parameter, written
// as the handler computes it: a division by 10 is not a multiplication by 0.1
// (that changes the nearest double for about a third of the positions).
namespace SliderArithmetic {
constexpr double PosGain(int position) { return position / 10.0; }
constexpr double VelGain(int position) { return position * 5.0; }
constexpr double LoadMass(int position) { return position / 10.0; }
constexpr double SpringRate(int position) { return position / 2.0; }
constexpr double DampingRate(int position) { return position / 10.0; }
} // namespace SliderArithmetic

struct TSliderRow {
    TTrackBarDesign Design;
    // The parameter the handler sets and its value at a position; both null
    // for the step-height slider, whose level is an integer (StepLevel).
    double TSimState::*Parameter;
    double (*Value)(int position);
    // The read-out button that shows the value (null: none), in fixed notation
    // with ReadoutPrecision significant digits and ReadoutDigits decimals.
    const char* Readout;
    int ReadoutPrecision;
    int ReadoutDigits;
    // The label beside the slider and its caption exactly as drawn (null: none).
    const char* Label;
    const char* LabelCaption;
    const char* AccessibleName;
    const char* Description; // what it sets, its range and step
};

// A button that switches something on and off: what says whether it is on.
// Assistive technology hears the state (checked in AT-SPI, aria-pressed in
// the page) under a name that stays, while the caption on screen says the
// state in words.
enum class TSwitch {
    None,
    Controller, // on while the controller runs
    Response,   // on while its signal path is selected (measured or shown)
};

struct TButtonRow {
    TButtonDesign Design; // the caption in it is the design caption
    const char* AccessibleName;
    const char* Description; // what a click does
    TSwitch Switch;
};

// In the window's declaration order: the five parameter sliders, then the
// step-height slider.
inline constexpr TSliderRow SliderRows[] = {
    {{"Gain3", 0, 24, 145, 17, 100, 0, false}, &TSimState::PosGain, SliderArithmetic::PosGain,
     "Button1", 4, 1, "Label1", "Position Gain ", "Position Gain",
     "outer-loop (position) gain, 0 to 10 in steps of 0.1"},
    {{"Gain2", 0, 72, 145, 25, 100, 0, false}, &TSimState::VelGain, SliderArithmetic::VelGain,
     "Button2", 4, 1, "Label2", "Velocity gain", "Velocity gain",
     "inner-loop (velocity) gain, 0 to 500 in steps of 5"},
    {{"Mass", 0, 128, 145, 25, 200, 2, false}, &TSimState::LoadMass, SliderArithmetic::LoadMass,
     "Button4", 4, 1, "Label4", "MASS", "Mass",
     "load added to the base mass, 0 to 20 in steps of 0.1"},
    {{"Spring", 0, 184, 145, 25, 500, 0, false}, &TSimState::SpringRate, SliderArithmetic::SpringRate,
     "Button5", 4, 1, "Label5", "SPRING", "Spring",
     "spring rate, 0 to 250 in steps of 0.5"},
    {{"Damp", 0, 240, 145, 25, 1000, 0, false}, &TSimState::DampingRate, SliderArithmetic::DampingRate,
     "Button6", 4, 2, "Label7", "DAMPING", "Damping",
     "damping rate, 0 to 100 in steps of 0.1"},
    {{"Stepreference", 216, 32, 33, 233, 100, 0, true}, nullptr, nullptr,
     nullptr, 0, 0, nullptr, nullptr, "Reference step height",
     "height of the reference step, 0 to 100: at 100 the step reaches the top of the window, at 0 there is "
     "no step"},
};

// In the window's declaration order: the read-outs, the control switch and the
// response buttons.
inline constexpr TButtonRow ButtonRows[] = {
    {{"Button1", 88, 8, 49, 17, "Button1"}, "Position Gain value",
     "shows the position gain; a click does nothing", TSwitch::None},
    {{"Button2", 88, 56, 49, 17, "Button2"}, "Velocity gain value",
     "shows the velocity gain; a click does nothing", TSwitch::None},
    {{"Button4", 80, 112, 57, 17, "Button4"}, "Mass value",
     "shows the load mass; a click does nothing", TSwitch::None},
    {{"Button5", 80, 168, 57, 17, "Button5"}, "Spring value",
     "shows the spring rate; a click does nothing", TSwitch::None},
    {{"Button6", 80, 224, 57, 17, "Button6"}, "Damping value",
     "shows the damping rate; a click does nothing", TSwitch::None},
    {{"Button3", 0, 280, 75, 25, "Controlling"}, "Controlling",
     "switches the controller off and on (checked while it is on; the caption says which); off, the target "
     "scaled by 100 is applied directly as force",
     TSwitch::Controller},
    {{"ErrForce", 80, 280, 97, 25, "Err --> Force"}, "Error to force response",
     "measures the frequency response from the position error to the force; a second click returns to the "
     "time plot",
     TSwitch::Response},
    {{"ErrPos", 80, 312, 97, 25, "Err ---> Position "}, "Error to position response",
     "measures the frequency response from the position error to the position; a second click returns to the "
     "time plot",
     TSwitch::Response},
    {{"TargetPos", 80, 344, 97, 25, "Target --> Position"}, "Target to position response",
     "measures the frequency response from the target to the position; a second click returns to the time "
     "plot",
     TSwitch::Response},
};

inline constexpr int SliderRowCount = static_cast<int>(sizeof SliderRows / sizeof SliderRows[0]);
inline constexpr int ButtonRowCount = static_cast<int>(sizeof ButtonRows / sizeof ButtonRows[0]);

// The row of a control by name: null when there is none.
constexpr const TSliderRow* FindSliderRow(std::string_view name)
{
    for (const TSliderRow& row : SliderRows)
        if (name == row.Design.Name)
            return &row;
    return nullptr;
}
constexpr const TButtonRow* FindButtonRow(std::string_view name)
{
    for (const TButtonRow& row : ButtonRows)
        if (name == row.Design.Name)
            return &row;
    return nullptr;
}
// The same for a name written in the code: one with no row does not compile.
consteval const TSliderRow& SliderRow(std::string_view name) { return *FindSliderRow(name); }
consteval const TButtonRow& ButtonRow(std::string_view name) { return *FindButtonRow(name); }

// The step-height slider's level: pixels above the zero line, integer
// arithmetic with the division truncating toward zero.
constexpr int StepLevel(int position, int halfFormHeight)
{
    return (position * halfFormHeight) / SliderRow("Stepreference").Design.Max;
}

// The reading of the step-height slider (from 0 at the bottom to its maximum
// at the top, as assistive technology and the page give it) that makes a
// step of this many pixels, the highest if several do; -1 for none.
constexpr int StepSliderReading(double stepHeight, int halfFormHeight)
{
    const TTrackBarDesign& d = SliderRow("Stepreference").Design;
    for (int reading = d.Max; reading >= 0; --reading)
        if (halfFormHeight - StepLevel(d.Max - reading, halfFormHeight) == stepHeight)
            return reading;
    return -1;
}

// Whether a button that switches is on now (false for any other button).
bool ButtonOn(const TButtonRow& row);

// What a slider's read-out shows at a position.
std::string ReadoutText(const TSliderRow& row, int position);

// A track bar's value in words for assistive technology, as the window and
// the page give it: a parameter slider's as its read-out shows it
// (ReadoutText), the step-height slider's reading (0 at the bottom to its
// maximum at the top) as a whole number; HiddenValueText ("hidden") while a
// challenge hides the value (ValueHidden in app/Challenge.h), in which case
// no number of it is to be given either (a value interface's current value).
class TTrackBar;
std::string SliderValueWords(const TTrackBar& bar);

// A button's accessible name, the same in the window and in the page: the
// row's name while the button shows its design caption ("Error to force
// response" for "Err --> Force"); the caption itself once it says something
// else ("Not Controlling", "TO TIME PLOT"), without its surrounding spaces.
std::string ButtonAccessibleName(const TButtonRow& row, std::string_view caption);
