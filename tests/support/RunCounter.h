#pragma once
#include "app/Quorvel4.h"
#include "common/RunLoop.h"

// Idle calls that found the run loop running, counted by CountingIdle: a
// test sets Application->OnIdle to it and waits for Runs to grow.
inline int Runs = 0;
inline void CountingIdle(bool& done)
{
    Runs += Running;
    AppIdle(done);
}
