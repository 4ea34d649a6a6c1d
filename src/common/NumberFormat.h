#pragma once
#include <string>

// The decimal separator of the user's locale; a point unless the program
// sets it at start-up.
extern char DecimalSeparator;

// Fixed notation with `precision` significant digits and `digits` decimals,
// falling back to exponent form when the integer part needs more than
// `precision` digits (250 with 2 and 1 gives "2.5E2").
std::string FloatToStrF(double value, int precision, int digits);

std::string IntToStr(int value);
