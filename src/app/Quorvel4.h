#pragma once
#include "app/Form.h"

// The window's track bars and buttons as designed, in declaration order:
// the five parameter sliders, the read-outs, the control switch, the response
// buttons and the step-height slider.
inline constexpr TTrackBarDesign TrackBarDesigns[6] = {
    {"Gain3", 0, 24, 145, 17, 100, 0, false},  {"Gain2", 0, 72, 145, 25, 100, 0, false},
    {"Mass", 0, 128, 145, 25, 200, 2, false},  {"Spring", 0, 184, 145, 25, 500, 0, false},
    {"Damp", 0, 240, 145, 25, 1000, 0, false}, {"Stepreference", 216, 32, 33, 233, 100, 0, true},
};
inline constexpr TButtonDesign ButtonDesigns[9] = {
    {"Button1", 88, 8, 49, 17, "Button1"},
    {"Button2", 88, 56, 49, 17, "Button2"},
    {"Button4", 80, 112, 57, 17, "Button4"},
    {"Button5", 80, 168, 57, 17, "Button5"},
    {"Button6", 80, 224, 57, 17, "Button6"},
    {"Button3", 0, 280, 75, 25, "Controlling"},
    {"ErrForce", 80, 280, 97, 25, "Err --> Force"},
    {"ErrPos", 80, 312, 97, 25, "Err ---> Position "},
    {"TargetPos", 80, 344, 97, 25, "Target --> Position"},
};

// The main window: the control panel on the left and the plot area right of
// x = 250, on which the time response and the frequency charts are drawn.
class TQuorvel4 : public TForm {
public:
    TQuorvel4();

    TTrackBar Gain3{TrackBarDesigns[0]};
    TTrackBar Gain2{TrackBarDesigns[1]};
    TTrackBar Mass{TrackBarDesigns[2]};
    TTrackBar Spring{TrackBarDesigns[3]};
    TTrackBar Damp{TrackBarDesigns[4]};
    TLabel Label1{"Label1", 16, 8, 65, 13};
    TLabel Label2{"Label2", 16, 56, 60, 13};
    TLabel Label4{"Label4", 16, 112, 30, 13};
    TLabel Label5{"Label5", 16, 168, 41, 13};
    TLabel Label7{"Label7", 16, 224, 50, 13};
    TButton Button1{ButtonDesigns[0]};
    TButton Button2{ButtonDesigns[1]};
    TButton Button4{ButtonDesigns[2]};
    TButton Button5{ButtonDesigns[3]};
    TButton Button6{ButtonDesigns[4]};
    TButton Button3{ButtonDesigns[5]};
    TImage Image1{"Image1", 40, 421, 117, 108};
    TButton ErrForce{ButtonDesigns[6]};
    TButton ErrPos{ButtonDesigns[7]};
    TButton TargetPos{ButtonDesigns[8]};
    TTrackBar Stepreference{TrackBarDesigns[5]};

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
