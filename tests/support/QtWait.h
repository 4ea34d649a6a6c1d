#pragma once
#include <QElapsedTimer>
#include <QTest>
#include <functional>

// Lets the event loop, and with it the run loop, go on until the condition
// holds or the time runs out; false when it ran out.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}
