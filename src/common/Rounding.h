#pragma once

// Nearest integer, ties to even. A NaN, an infinity or a value outside the
// range of int raises EMathError "Invalid floating point operation".
int RoundToInt(double value);

// a - b for pixel arithmetic; a result outside the range of int raises
// "Invalid floating point operation" like the rounding it follows.
int PixelSub(long long a, long long b);
int PixelAdd(long long a, long long b);
