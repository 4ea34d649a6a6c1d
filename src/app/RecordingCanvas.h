#pragma once
#include <ostream>
#include <string>

#include "common/Canvas.h"

// "#RRGGBB", or "#WINDOW" for the window's own colour.
std::string ColorName(TColor color);

// A surface that writes one line per drawing operation:
//   fill L T R B #RRGGBB
//   line X0 Y0 X1 Y1 #RRGGBB W
//   text X Y #FONT #BRUSH ptN|pxN "TEXT"
// each after an optional prefix ("image " for Image1's surface).
class TRecordingCanvas : public TCanvas {
public:
    TRecordingCanvas(std::ostream& out, std::string prefix) : Out(out), Prefix(std::move(prefix)) {}

protected:
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void DrawText(int x, int y, const std::string& text) override;
    void DrawFill(int left, int top, int right, int bottom) override;

private:
    std::ostream& Out;
    std::string Prefix;
};

// Every operation on two surfaces, each drawn with the settings of this one
// (which starts with the first's).
class TTeeCanvas : public TCanvas {
public:
    TTeeCanvas(TCanvas& a, TCanvas& b);

protected:
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void DrawText(int x, int y, const std::string& text) override;
    void DrawFill(int left, int top, int right, int bottom) override;

private:
    void Settings(TCanvas& c) const;
    TCanvas& A;
    TCanvas& B;
};
