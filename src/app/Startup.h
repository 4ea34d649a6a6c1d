#pragma once
#include "app/Quorvel4.h"
#include "common/Application.h"

// The program's process-wide variables, each with what starts it afresh
// (value-initialised: zero, empty, null), in one table that InitProcessState
// walks, so a session starts as the program does and none of the one before
// is left (its run and sweep records included). The settings the platform
// makes before a session (the decimal separator, the palette, whether runs
// are kept, the replay's figure and session hook) are named in
// ProcessSettings and kept. Every variable the core's headers declare extern
// is in one of the two (ProcessState.EveryVariableIsStartedOrKept).
struct TProcessVariable {
    const char* Name;
    void (*StartAfresh)();
};
extern const TProcessVariable ProcessVariables[];
extern const int ProcessVariableCount;
extern const char* const ProcessSettings[];
extern const int ProcessSettingCount;

// Every process-wide variable as it is when the program starts.
void InitProcessState();

// The program's start-up on any toolkit: the window created from its design,
// attached to the toolkit's surfaces and host, then FormCreate.
void StartProgram(TQuorvel4& form, TApplication& app, TFormHost& host, TCanvas& formCanvas, TCanvas& imageCanvas);
