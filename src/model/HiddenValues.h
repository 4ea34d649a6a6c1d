#pragma once
#include <string>

// The run's parameters whose values are kept from the student (a challenge's
// hidden track bars; the application sets them when a challenge starts).
// Every text, table and figure that would give one of them says
// HiddenValueText in its place (a read-out or a label, where a number stands
// alone, HiddenValueMark), a table leaves its cell without a number. While
// any is hidden, the continuous model's numbers beside the measures go too:
// the model's rise time, damping ratio or poles let a student work a hidden
// value back. Nothing is hidden by default, and then nothing changes.
//
// Hidden from view and from the files the program writes, not encrypted: the
// link carries a hidden position masked, which a determined student decodes.
struct THiddenValues {
    bool PosGain = false;
    bool VelGain = false;
    bool LoadMass = false; // the total mass with it
    bool SpringRate = false;
    bool DampingRate = false;
    bool StepHeight = false;
    bool Any() const { return PosGain || VelGain || LoadMass || SpringRate || DampingRate || StepHeight; }
    // The model's values (and what is computed from them) are withheld.
    bool Model() const { return Any(); }
};
extern THiddenValues HiddenValues;

inline constexpr const char* HiddenValueText = "hidden";
inline constexpr const char* HiddenValueMark = "?";

// A number's text, or HiddenValueText when hidden.
inline std::string ShownValue(bool hidden, const std::string& text) { return hidden ? HiddenValueText : text; }
