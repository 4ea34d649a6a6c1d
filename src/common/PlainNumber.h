#pragma once
#include <string>

// Numbers for files and the clipboard, whatever the C library's locale: ASCII
// digits, a decimal point, no grouping.

// The shortest text ("%g" style, 1 to 17 significant digits) that reads back
// as the same double, without an exponent from 1 to 10^15: 0.005, 120,
// 1e-05, -3.25e+16.
std::string ShortestText(double v);
// Fixed notation with the given number of digits after the point.
std::string FixedText(double v, int digits);
// Reads text that ShortestText wrote (any decimal or "inf", "nan"), whatever
// the C library's locale; false unless the whole text is one number.
bool ReadPlainNumber(const std::string& text, double& value);
