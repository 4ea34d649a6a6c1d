#include "common/Controls.h"

#include <algorithm>

void TButton::SetCaption(const std::string& text)
{
    CaptionText = text;
    if (Observer)
        Observer->CaptionChanged(*this);
}

void TButton::Click()
{
    if (OnClick)
        OnClick();
}

void TTrackBar::SetPosition(int p)
{
    p = std::clamp(p, Min, Max);
    if (p == Pos)
        return;
    Pos = p;
    if (Observer)
        Observer->PositionChanged(*this);
    if (OnChange)
        OnChange();
}

void TTrackBar::UserChange(int p)
{
    p = std::clamp(p, Min, Max);
    const bool moved = p != Pos;
    Pos = p;
    if (moved && Observer)
        Observer->PositionChanged(*this);
    if (OnChange)
        OnChange();
}
