#pragma once
#include "app/Form.h"

// The main window: the control panel on the left and the plot area right of
// x = 250, on which the time response and the frequency charts are drawn.
class TQuorvel4 : public TForm {
public:
    TQuorvel4();

    TTrackBar Gain3{"Gain3", 0, 24, 145, 17};
    TTrackBar Gain2{"Gain2", 0, 72, 145, 25};
    TTrackBar Mass{"Mass", 0, 128, 145, 25};
    TTrackBar Spring{"Spring", 0, 184, 145, 25};
    TTrackBar Damp{"Damp", 0, 240, 145, 25};
    TLabel Label1{"Label1", 16, 8, 65, 13};
    TLabel Label2{"Label2", 16, 56, 60, 13};
    TLabel Label4{"Label4", 16, 112, 30, 13};
    TLabel Label5{"Label5", 16, 168, 41, 13};
    TLabel Label7{"Label7", 16, 224, 50, 13};
    TButton Button1{"Button1", 88, 8, 49, 17};
    TButton Button2{"Button2", 88, 56, 49, 17};
    TButton Button4{"Button4", 80, 112, 57, 17};
    TButton Button5{"Button5", 80, 168, 57, 17};
    TButton Button6{"Button6", 80, 224, 57, 17};
    TButton Button3{"Button3", 0, 280, 75, 25};
    TImage Image1{"Image1", 40, 421, 117, 108};
    TButton ErrForce{"ErrForce", 80, 280, 97, 25};
    TButton ErrPos{"ErrPos", 80, 312, 97, 25};
    TButton TargetPos{"TargetPos", 80, 344, 97, 25};
    TTrackBar Stepreference{"Stepreference", 216, 32, 33, 233};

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

// The application's idle handler: while Running is on, one run and then the
// message pass until at least 200 ms have passed since the run began.
void AppIdle(bool& done);
