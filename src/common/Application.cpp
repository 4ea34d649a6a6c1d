/*
 * Makes idle calls that survive math errors, and paces runs by passing messages between them.
 */
#include "common/Application.h"

#include "common/MathError.h"

TApplication* Application = nullptr;

bool TApplication::DoIdle()
{
    bool done = false;
    if (!OnIdle)
        return true;
    try {
        OnIdle(done);
    } catch (const EMathError& e) {
        ShowException(std::string(e.what()) + ".");
        // The handler may have set it true before throwing.
        done = false;
    }
    return done;
}

void TApplication::WaitAfterRun(long long start, long long period)
{
    const TRunWait wait{start, period};
    long long now;
    do {
        // Read before the pass, which may sleep: with start 0 and period 10, a pass begun at 10 is
        // followed by another.
        now = QueryPerformanceCounter();
        ProcessMessages(wait.Until());
    } while (!wait.LastPass(now));
}
