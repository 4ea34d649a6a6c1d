#pragma once
#include <string>

// The plot area in words, for assistive technology: what it shows ("Step
// response", "Frequency response, target to position") and what the last
// run or sweep measured. Every platform tells the same words.
std::string PlotName();
std::string PlotDescription();
