#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/Canvas.h"

// The controls of a window as plain data with their events; a toolkit shows
// them through an observer and feeds user operations back in.

enum class TSysColor { Default, WindowText, MenuText, InfoText, BtnFace, Black, ActiveBorder };

// A system colour as every platform renders it.
TColor SystemColorRgb(TSysColor c);

class TControl;

// A track bar or a button as a window's design lays it out.
struct TTrackBarDesign {
    const char* Name;
    int Left, Top, Width, Height;
    int Max;      // the minimum is 0
    int Position; // the position stored in the design
    bool Vertical;
};
struct TButtonDesign {
    const char* Name;
    int Left, Top, Width, Height;
    const char* Caption;
};

class TControlObserver {
public:
    virtual ~TControlObserver() = default;
    virtual void CaptionChanged(TControl&) {}
    virtual void PositionChanged(TControl&) {}
    // A track bar locked or unlocked (TTrackBar::SetLocked).
    virtual void LockChanged(TControl&) {}
};

class TControl {
public:
    TControl(std::string name, int left, int top, int width, int height)
        : Name(std::move(name)), Left(left), Top(top), Width(width), Height(height) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    std::string Name;
    int Left, Top, Width, Height;
    int FontHeight = -11; // negative: character height in pixels; positive: cell height
    TSysColor FontColor = TSysColor::WindowText;
    TSysColor Color = TSysColor::Default;
    TControlObserver* Observer = nullptr;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    std::string Caption;
    bool CenterVertically = false;
};

class TButton : public TControl {
public:
    using TControl::TControl;
    explicit TButton(const TButtonDesign& d) : TControl(d.Name, d.Left, d.Top, d.Width, d.Height), CaptionText(d.Caption) {}
    std::function<void()> OnClick;

    const std::string& Caption() const { return CaptionText; }
    // Every assignment counts, also one of the same text.
    void SetCaption(const std::string& text);
    // A user's click: runs OnClick, if any.
    void Click();

private:
    std::string CaptionText;
};

class TTrackBar : public TControl {
public:
    using TControl::TControl;
    explicit TTrackBar(const TTrackBarDesign& d)
        : TControl(d.Name, d.Left, d.Top, d.Width, d.Height), Max(d.Max), Vertical(d.Vertical), Pos(d.Position) {}
    int Min = 0;
    int Max = 10;
    bool Vertical = false;
    std::function<void()> OnChange;

    int Position() const { return Pos; }
    // From code: raises OnChange only when the position really changes.
    void SetPosition(int p);
    // A user operation ending at p: OnChange runs even when p is the current
    // position.
    // Does nothing on a locked track bar.
    void UserChange(int p);
    // A locked track bar (a challenge's) is shown as such and not operable
    // by the user; code may still set its position.
    bool Locked() const { return IsLocked; }
    void SetLocked(bool locked);

private:
    int Pos = 0;
    bool IsLocked = false;
};

// A page of a track bar (Page Up and Page Down, a click on the track): a
// fifth of its range, at least one step; the desktop's sliders and the
// page's alike.
inline int TrackBarPageStep(const TTrackBar& bar) { return std::max(1, (bar.Max - bar.Min) / 5); }

class TImage : public TControl {
public:
    using TControl::TControl;
    TCanvas* Canvas = nullptr;
};
