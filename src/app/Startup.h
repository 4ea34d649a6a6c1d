#pragma once
#include "app/Quorvel4.h"
#include "common/Application.h"

// Every process-wide value as it is when the program starts: zero-filled.
void InitProcessState();

// The program's start-up on any toolkit: the window created from its design,
// attached to the toolkit's surfaces and host, then FormCreate.
void StartProgram(TQuorvel4& form, TApplication& app, TFormHost& host, TCanvas& formCanvas, TCanvas& imageCanvas);
