#pragma once
#include <random>
#include <string>

// One random user event as a replay script line: slider moves (a third of
// them to an end), clicks on every button and read-out, and idle calls.
std::string RandomEvent(std::mt19937& rng);
