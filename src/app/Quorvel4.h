#pragma once
#include "app/ControlTable.h"
#include "app/Form.h"

// The main window: the control panel on the left and the plot area right of
// x = 250, on which the time response and the frequency charts are drawn.
class TQuorvel4 : public TForm {
public:
    TQuorvel4();

    TTrackBar Gain3{SliderRow("Gain3").Design};
    TTrackBar Gain2{SliderRow("Gain2").Design};
    TTrackBar Mass{SliderRow("Mass").Design};
    TTrackBar Spring{SliderRow("Spring").Design};
    TTrackBar Damp{SliderRow("Damp").Design};
    TLabel Label1{"Label1", 16, 8, 65, 13};
    TLabel Label2{"Label2", 16, 56, 60, 13};
    TLabel Label4{"Label4", 16, 112, 30, 13};
    TLabel Label5{"Label5", 16, 168, 41, 13};
    TLabel Label7{"Label7", 16, 224, 50, 13};
    TButton Button1{ButtonRow("Button1").Design};
    TButton Button2{ButtonRow("Button2").Design};
    TButton Button4{ButtonRow("Button4").Design};
    TButton Button5{ButtonRow("Button5").Design};
    TButton Button6{ButtonRow("Button6").Design};
    TButton Button3{ButtonRow("Button3").Design};
    TImage Image1{"Image1", 40, 421, 117, 108};
    TButton ErrForce{ButtonRow("ErrForce").Design};
    TButton ErrPos{ButtonRow("ErrPos").Design};
    TButton TargetPos{ButtonRow("TargetPos").Design};
    TTrackBar Stepreference{SliderRow("Stepreference").Design};

    void Gain3Change();
    void Gain2Change();
    void MassChange();
    void SpringChange();
    void DampChange();
    void FormCreate();
    void Button3Click();
    void ErrForceClick();
    void ErrPosClick();
    void TargetPosClick();
    void StepreferenceChange();

    // A parameter slider's handler: stores its row's value in SimState and
    // shows it on the row's read-out (HiddenValueMark while a challenge
    // hides the value).
    void SliderChange(const TTrackBar& bar);
    // Each read-out as the challenge in force has it: HiddenValueMark for a
    // hidden value, the value again for one no longer hidden.
    void ShowReadouts();

    void SetDefaults();
    void RunOnce();

    TTrackBar* FindTrackBar(const std::string& name);
    TButton* FindButton(const std::string& name);
};

// The main window, created at start-up.
extern TQuorvel4* Quorvel4;

// The application's idle handler: while Running is on and no failed time plot
// holds the loop, one run and then the message passes until at least 200 ms
// have passed since the run began (the platform's WaitAfterRun).
void AppIdle(bool& done);

// The user's choice of the traces' palette (an index into TracePalettes):
// the legend is drawn again at once, the time plot takes it with its next
// run.
void UseTracePalette(int index);
