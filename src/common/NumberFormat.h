#pragma once
#include <string>

// The decimal separator of the user's locale as UTF-8 text (one or more
// bytes: U+066B under ps_AF); a point unless the program sets it at start-up.
extern std::string DecimalSeparator;

// Fixed notation with `precision` significant digits and `digits` decimals,
// falling back to exponent form when the integer part needs more than
// `precision` digits (250 with 2 and 1 gives "2.5E2").
std::string FloatToStrF(double value, int precision, int digits);

std::string IntToStr(int value);
