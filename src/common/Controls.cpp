/*
 * Carries out the controls' state changes: the new value is stored first, then the observer hears
 * of it, then a track bar's OnChange runs, so both callbacks read the new state.
 */
#include "common/Controls.h"

#include <algorithm>

TColor SystemColorRgb(TSysColor c)
{
    switch (c) {
    case TSysColor::ActiveBorder:
        return RGB(180, 180, 180);
    case TSysColor::BtnFace:
        return RGB(240, 240, 240);
    case TSysColor::Black:
    case TSysColor::WindowText:
    case TSysColor::MenuText:
    case TSysColor::InfoText:
        return clBlack;
    // Leaves the switch for the final return, so it gets the same grey as BtnFace.
    case TSysColor::Default:
        break;
    }
    return RGB(240, 240, 240);
}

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
    // Needs Min <= Max. With a range of 0 to 10, 15 becomes 10, which is no change if the bar is
    // there already.
    p = std::clamp(p, Min, Max);
    if (p == Pos)
        return;
    Pos = p;
    if (Observer)
        Observer->PositionChanged(*this);
    if (OnChange)
        OnChange();
}

void TTrackBar::SetLocked(bool locked)
{
    if (locked == IsLocked)
        return;
    IsLocked = locked;
    if (Observer)
        Observer->LockChanged(*this);
}

void TTrackBar::UserChange(int p)
{
    if (IsLocked)
        return;
    p = std::clamp(p, Min, Max);
    const bool moved = p != Pos;
    Pos = p;
    // The observer hears only of a real move, unlike OnChange below.
    if (moved && Observer)
        Observer->PositionChanged(*this);
    if (OnChange)
        OnChange();
}
