/*
 * Builds the main window, turns slider and button actions into simulation parameters, and runs the
 * plots from the application's idle loop. A slider's change handler writes SimState and the
 * read-out beside it; the plots are not run from there but by AppIdle, which calls RunOnce, and
 * that picks the time plot or a pending sweep by DisplayMode. The constructor wires the handlers,
 * and FormCreate then sets the defaults and switches Running on. TimePlotHeld stops the loop after
 * a math error until the user acts again.
 */
#include "app/Quorvel4.h"

#include "app/Challenge.h"
#include "app/SessionRecord.h"
#include "common/Application.h"
#include "common/MathError.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/ChartFrame.h"
#include "frequency/ResponseSelection.h"
#include "frequency/SignalPaths.h"
#include "model/HiddenValues.h"
#include "model/SimState.h"
#include "timeplot/TimeResponse.h"
#include "timeplot/Palettes.h"
#include "timeplot/Traces.h"

// Must point at the window before AppIdle first runs with Running on, since the runs are started
// through it.
TQuorvel4* Quorvel4 = nullptr;

TQuorvel4::TQuorvel4()
{
    Name = "Quorvel4";
    Caption = "Quorvel4";
    Left = 154;
    Top = 191;
    Width = 588;
    Height = 480;
    Color = TSysColor::ActiveBorder; // the window opens maximised

    auto label = [](TLabel& l, const char* caption, TSysColor colour) {
        l.Caption = caption;
        l.FontHeight = -12;
        l.FontColor = colour;
    };
    label(Label1, SliderRow("Gain3").LabelCaption, TSysColor::MenuText);
    label(Label2, SliderRow("Gain2").LabelCaption, TSysColor::InfoText);
    label(Label4, SliderRow("Mass").LabelCaption, TSysColor::InfoText);
    Label4.CenterVertically = true;
    label(Label5, SliderRow("Spring").LabelCaption, TSysColor::InfoText);
    label(Label7, SliderRow("Damp").LabelCaption, TSysColor::Black);
    Label7.Color = TSysColor::BtnFace;

    // Each handler is the user acting: a held time plot (TimePlotHeld) may
    // run again. (From code, a position changes only at start-up, before any
    // plot has run.)
    auto user = [this](const TControl& control, void (TQuorvel4::*handler)()) {
        // The control is captured by reference and the window by pointer, so the window must stay
        // in place for as long as its handlers can be called.
        return [this, &control, handler] {
            NoteOperation(control);
            TimePlotHeld = false;
            (this->*handler)();
        };
    };
    // Connected here, before FormCreate, so that the SetPosition calls in SetDefaults already
    // reach SliderChange.
    Gain3.OnChange = user(Gain3, &TQuorvel4::Gain3Change);
    Gain2.OnChange = user(Gain2, &TQuorvel4::Gain2Change);
    Mass.OnChange = user(Mass, &TQuorvel4::MassChange);
    Spring.OnChange = user(Spring, &TQuorvel4::SpringChange);
    Damp.OnChange = user(Damp, &TQuorvel4::DampChange);
    Stepreference.OnChange = user(Stepreference, &TQuorvel4::StepreferenceChange);

    Button3.OnClick = user(Button3, &TQuorvel4::Button3Click);
    ErrForce.OnClick = user(ErrForce, &TQuorvel4::ErrForceClick);
    ErrPos.OnClick = user(ErrPos, &TQuorvel4::ErrPosClick);
    TargetPos.OnClick = user(TargetPos, &TQuorvel4::TargetPosClick);

    // FindTrackBar and FindButton search this list, so a control left out of it cannot be found by
    // name.
    Controls = {&Gain3, &Gain2, &Mass, &Spring, &Damp, &Label1, &Label2, &Label4, &Label5, &Label7,
                &Button1, &Button2, &Button4, &Button5, &Button6, &Button3, &Image1, &ErrForce,
                &ErrPos, &TargetPos, &Stepreference};
    TabOrder = {&Gain3, &Gain2, &Mass, &Spring, &Damp, &Button1, &Button2, &Button4,
                &Button5, &Button6, &Button3, &ErrForce, &ErrPos, &TargetPos, &Stepreference};
}

// Gives null for an unknown name and also for a control of another kind, because the cast then
// fails.
TTrackBar* TQuorvel4::FindTrackBar(const std::string& name)
{
    for (TControl* c : Controls)
        if (c->Name == name)
            return dynamic_cast<TTrackBar*>(c);
    return nullptr;
}

TButton* TQuorvel4::FindButton(const std::string& name)
{
    for (TControl* c : Controls)
        if (c->Name == name)
            return dynamic_cast<TButton*>(c);
    return nullptr;
}

void TQuorvel4::SliderChange(const TTrackBar& bar)
{
    // The row and its Readout are used unchecked, so this handler suits only sliders that have
    // both. Stepreference has its own handler instead.
    const TSliderRow& row = *FindSliderRow(bar.Name);
    SimState.*row.Parameter = row.Value(bar.Position());
    // TotalMass is a derived sum and has to follow each change of LoadMass.
    if (row.Parameter == &TSimState::LoadMass)
        SimState.TotalMass = SimState.BaseMass + SimState.LoadMass;
    FindButton(row.Readout)->SetCaption(ValueHidden(bar) ? HiddenValueMark : ReadoutText(row, bar.Position()));
}

void TQuorvel4::ShowReadouts()
{
    for (const TSliderRow& row : SliderRows) {
        if (!row.Readout)
            continue;
        TButton& readout = *FindButton(row.Readout);
        // A read-out that was hidden shows its track bar's value again (an
        // untouched SPRING or DAMPING too, not its design caption).
        if (ValueHidden(*FindTrackBar(row.Design.Name))) {
            // The caption is set only when it differs, so repeated calls leave an already hidden
            // read-out alone.
            if (readout.Caption() != HiddenValueMark)
                readout.SetCaption(HiddenValueMark);
        } else if (readout.Caption() == HiddenValueMark) {
            readout.SetCaption(ReadoutText(row, FindTrackBar(row.Design.Name)->Position()));
        }
    }
}

void TQuorvel4::Gain3Change() { SliderChange(Gain3); }
void TQuorvel4::Gain2Change() { SliderChange(Gain2); }
void TQuorvel4::MassChange() { SliderChange(Mass); }
void TQuorvel4::SpringChange() { SliderChange(Spring); }
void TQuorvel4::DampChange() { SliderChange(Damp); }
void TQuorvel4::StepreferenceChange()
{
    // The level depends on HalfFormHeight as well as on the position, so FormCreate sets that
    // height before it moves this slider.
    SimState.RefLevel = StepLevel(Stepreference.Position(), PlotGeometry.HalfFormHeight);
}

void TQuorvel4::Button3Click()
{
    SimState.Controlling = !SimState.Controlling;
    Button3.SetCaption(SimState.Controlling ? "Controlling" : "Not Controlling");
}

void TQuorvel4::ErrForceClick() { ResponseButtonClick(SignalPathOf(ErrForce.Name), ErrForce); }
void TQuorvel4::ErrPosClick() { ResponseButtonClick(SignalPathOf(ErrPos.Name), ErrPos); }
void TQuorvel4::TargetPosClick() { ResponseButtonClick(SignalPathOf(TargetPos.Name), TargetPos); }

void TQuorvel4::SetDefaults()
{
    // Each position differs from the design's, so the change handler runs
    // and overwrites the value set just before it.
    SimState.PosGain = 1.0;
    Gain3.SetPosition(15);
    SimState.VelGain = 1.0;
    Gain2.SetPosition(15);
    SimState.LoadMass = 0.2;
    // BaseMass is set before the Mass slider moves, because SliderChange adds it to the new
    // LoadMass to get TotalMass.
    SimState.BaseMass = 0;
    SimState.TotalMass = SimState.BaseMass + SimState.LoadMass;
    Mass.SetPosition(0);
    // These equal the design's positions: no event, the read-outs keep their
    // design captions.
    SimState.SpringRate = 0;
    Spring.SetPosition(0);
    SimState.DampingRate = 0;
    Damp.SetPosition(0);
    SimState.TimeStep = 0.0005;
}

// Host, Canvas and Image1.Canvas must be set before this call, as it uses all three without a
// check.
void TQuorvel4::FormCreate()
{
    SetDefaults();
    Application->OnIdle = AppIdle;
    PerfFrequency = Application->QueryPerformanceFrequency();
    // This takes the design's outer height, not the maximised client height: 480 / 2 = 240.
    PlotGeometry.HalfFormHeight = Height / 2;

    DrawTraceLegend(*Image1.Canvas, false);

    // Reading the client size creates the window, maximised.
    PlotGeometry.SavedClientWidth = ClientWidth();
    PlotGeometry.SavedClientHeight = ClientHeight();

    Canvas->FontColor = clRed;
    Canvas->SetFontSize(10);

    DisplayMode = DisplayTimePlot;
    Selection = TimePlotSelection;
    SimState.Controlling = true;
    Running = true;

    Stepreference.SetPosition(Stepreference.Max / 2);
    // Set after the slider has moved, so this value replaces the one its handler stored: 240 / 2 =
    // 120.
    SimState.RefLevel = PlotGeometry.HalfFormHeight / 2;
}

void TQuorvel4::RunOnce()
{
    switch (DisplayMode) {
    case DisplayTimePlot:
        try {
            RunTimeResponse();
            // Skipped when the run throws, so a failed run is not passed on to the challenge.
            ChallengeAfterRun();
        } catch (const EMathError&) {
            // The error box follows; the plot waits for the user (see
            // TimePlotHeld) instead of failing again on the next idle call.
            TimePlotHeld = true;
            // Rethrown so that the caller still learns of the error; the catch is only there to
            // set the hold first.
            throw;
        }
        break;
    case DisplaySweepPending:
        // The grid colour is read just before the sweep, so a palette chosen since the last one
        // takes effect here.
        ChartGrid = CurrentTracePalette().Grid;
        RunSweepBranch();
        break;
    default:
        break;
    }
}

void AppIdle(bool& done)
{
    // False asks for another idle call, which keeps the plot running again and again.
    done = false;
    if (!Running || TimePlotHeld) {
        // Nothing to run: let the platform sleep until the next message.
        done = true;
        return;
    }
    NoteRun();
    // Taken before the run so that the run's own time counts towards the wait.
    const long long start = Application->QueryPerformanceCounter();
    Quorvel4->RunOnce();
    // A fifth of the counter's ticks per second is 200 ms: at 10,000,000 ticks per second,
    // 2,000,000 ticks.
    Application->WaitAfterRun(start, PerfFrequency / 5);
}

void UseTracePalette(int index)
{
    // An index outside the table falls back to the first palette.
    TracePaletteIndex = index >= 0 && index < TracePaletteCount ? index : 0;
    // The palette may be chosen before the window or its image canvas exists; the index is kept
    // and FormCreate draws the legend later.
    if (Quorvel4 && Quorvel4->Image1.Canvas)
        DrawTraceLegend(*Quorvel4->Image1.Canvas, true);
    // Notes the key of the palette now in force, so after a fallback it is the first palette's.
    NoteLine(std::string("palette ") + CurrentTracePalette().Key);
}
