#pragma once
#include <QTest>

// Lets the event loop, and with it the run loop, go on until the condition
// holds or the time runs out; false when it ran out.
template <class Condition>
bool WaitFor(Condition condition, int ms = 10000)
{
    return QTest::qWaitFor(condition, ms);
}
