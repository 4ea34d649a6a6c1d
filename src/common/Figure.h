#pragma once
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/Canvas.h"

// The drawing operations that make up what a surface shows now, kept so that
// the same picture can be written as a vector figure (SVG, PDF): lines,
// fills and text boxes, the text as text. A polyline is a stroked path
// through points between pixels, with round joins (the report figure's
// traces); no surface draws one, so the figure canvas never keeps one.
struct TFigureOp {
    enum class TKind { Line, Fill, Text, Polyline };
    TKind Kind;
    int A, B, C, D; // the ends, the edges, or the text's top-left corner
    TColor Colour;  // pen, brush or font colour
    TColor Brush;   // a text's box
    int Size;       // pen width (a polyline's in px) or font size
    bool FontInPoints;
    std::string Text;
    // A polyline's points, x0 y0 x1 y1 ... in fractional pixels, and its dash
    // pattern (lengths of dash and gap in px; empty for a solid line).
    std::vector<double> Points = {};
    std::vector<double> Dash = {};
};

// A surface that keeps its operations and passes each on, with the same
// settings, to the next surface (when there is one). An operation that a
// later fill covers whole is dropped, and so is one drawn again the same (a
// text at its place, a line along a fill's edge), and a line that lies
// wholly off the surface, so that what is kept is what is shown, however
// long the program runs and whatever it draws.
class TFigureCanvas : public TCanvas {
public:
    explicit TFigureCanvas(TCanvas* next = nullptr) : Next(next) {}
    const std::vector<TFigureOp>& Ops() const { return Kept; }
    void PassTo(TCanvas* next) { Next = next; }
    // The surface's size in the program's pixels: nothing beyond it shows
    // (until it is set, the surface has no edge).
    void SetSurfaceSize(int width, int height)
    {
        SurfaceWidth = width;
        SurfaceHeight = height;
    }

protected:
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void DrawText(int x, int y, const std::string& text) override;
    void DrawFill(int left, int top, int right, int bottom) override;

private:
    void PassOn();
    void Add(TFigureOp op);
    void KeepUncovered(int left, int top, int right, int bottom);
    // Whether SetSurfaceSize has been told the surface's edges.
    bool HasSurfaceSize() const
    {
        return SurfaceWidth != std::numeric_limits<int>::max() && SurfaceHeight != std::numeric_limits<int>::max();
    }
    TCanvas* Next;
    std::vector<TFigureOp> Kept;
    int SurfaceWidth = std::numeric_limits<int>::max(), SurfaceHeight = std::numeric_limits<int>::max();
    std::size_t LastFill = static_cast<std::size_t>(-1); // the latest fill's place in Kept, if any
};

// A text's opaque box as the surface draws it: its width, its height (the
// font's line height), the baseline's distance from the top, and the font's
// pixel size.
struct TTextBox {
    int Width, Height, Ascent, Pixels;
};
using TTextMeasure = std::function<TTextBox(const std::string& text, bool inPoints, int size)>;
// The font's pixel size as the surfaces choose it: points at 96 pixels per
// inch; a positive height is a whole character cell, a negative one the
// characters' height.
int FigureFontPixels(bool inPoints, int size);
// A box measured with the window's face (Liberation Sans Narrow, its
// glyphs' advances), for builds that have no font machinery.
TTextBox EstimateTextBox(const std::string& text, bool inPoints, int size);
// The face named in figures, and the one they carry (a subset of the
// window's face, under the face's own family name).
inline constexpr const char* FigureFontName = "Liberation Sans Narrow";
inline constexpr const char* FigureFontFamily = "Liberation Sans Narrow, Liberation Sans, Arial Narrow, sans-serif";

// The part of the surface a figure shows, in the program's pixels.
struct TFigureArea {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// What lies under the operations: the window's colour, and optionally an
// image of the control panel's widgets (which have no drawing operations)
// covering the area's part left of the plot.
struct TFigureBackground {
    TColor WindowColor = clWhite;
    // A PNG file's bytes for the SVG; for the PDF the same picture as rows of
    // 8-bit RGB. Both show PanelWidth x Area.Height pixels from the area's
    // top-left corner; empty for none.
    std::string PanelPng;
    std::string PanelRgb;
    int PanelWidth = 0;
};

// The figure as an SVG document (lines with shape-rendering="crispEdges",
// text as <text> on its box, fitted to the box's width, in the subset of the
// window's face that the document carries as @font-face; polylines as stroked
// <polyline>s) or a PDF file (one page of Width x Height points, one point per
// pixel; text in an embedded subset of the window's face, polylines as stroked
// paths, its streams deflated where the build has zlib), sized as the area.
std::string FigureSvg(const std::vector<TFigureOp>& ops, const TFigureArea& area, const TFigureBackground& back,
                      const TTextMeasure& measure);
std::string FigurePdf(const std::vector<TFigureOp>& ops, const TFigureArea& area, const TFigureBackground& back,
                      const TTextMeasure& measure);

// The PDF file's objects before they are written, object i + 1 the i-th: a
// value, or a stream (its dictionary's entries other than /Length and
// /Filter, and its bytes). A stream whose Deflated bytes are given (zlib's
// format) is written with those and /FlateDecode, otherwise as it is; so a
// platform that compresses elsewhere (the page, asynchronously) can hand the
// compressed bytes back before the file is written.
struct TPdfObject {
    std::string Value;
    bool IsStream = false;
    std::string Data;
    std::string Deflated;
};
using TPdfDocument = std::vector<TPdfObject>;
TPdfDocument FigurePdfDocument(const std::vector<TFigureOp>& ops, const TFigureArea& area,
                               const TFigureBackground& back, const TTextMeasure& measure);
std::string PdfFile(const TPdfDocument& objects);
// The bytes deflated in zlib's format; empty where this build has no zlib.
std::string Deflate(std::string_view bytes);
