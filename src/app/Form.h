#pragma once
#include <string>
#include <vector>

#include "common/Canvas.h"
#include "common/Controls.h"

// What a window needs from the toolkit that shows it.
class TFormHost {
public:
    virtual ~TFormHost() = default;
    // Client size of the window as created: maximised on the current screen.
    virtual int ClientWidth() = 0;
    virtual int ClientHeight() = 0;
};

// A host whose client size is given: the replay tool's, the benchmarks'
// and the page's (the browser window's inner size at load).
class TFixedSizeHost : public TFormHost {
public:
    TFixedSizeHost(int width, int height) : Width(width), Height(height) {}
    int ClientWidth() override { return Width; }
    int ClientHeight() override { return Height; }

private:
    int Width, Height;
};

// A window: its design properties, its controls in declaration order and its
// drawing surface.
class TForm {
public:
    virtual ~TForm() = default;
    std::string Name;
    std::string Caption;
    int Left = 0, Top = 0, Width = 0, Height = 0; // outer size from the design
    TSysColor Color = TSysColor::Default;

    TCanvas* Canvas = nullptr; // the window's drawing surface
    TFormHost* Host = nullptr;

    int ClientWidth() { return Host->ClientWidth(); }
    int ClientHeight() { return Host->ClientHeight(); }

    std::vector<TControl*> Controls;  // declaration order
    std::vector<TControl*> TabOrder;  // focus order of the track bars and buttons
};
