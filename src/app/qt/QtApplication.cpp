/*
 * Drives the program's run loop from Qt's event queue: a zero-interval single-shot timer leads to
 * Idle, which makes one DoIdle call and arms the timer again while that reports more to do. Holds
 * turn idle calls away, and the last release asks for the missed one. ProcessMessages flushes the
 * drawing, handles events and then waits for the given tick or an earlier event.
 */
#include "app/qt/QtApplication.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <chrono>

TQtApplication::TQtApplication()
{
    IdleTimer.setSingleShot(true);
    IdleTimer.setInterval(0);
    QObject::connect(&IdleTimer, &QTimer::timeout, this, [this] { Idle(); });
    // Nothing is connected to this timer: its timeout is just an event that ends the wait in
    // ProcessMessages.
    WakeTimer.setSingleShot(true);
    WakeTimer.setTimerType(Qt::PreciseTimer);
    Title = QCoreApplication::applicationName().toStdString();
}

long long TQtApplication::QueryPerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TQtApplication::ArmIdle()
{
    if (!IdleTimer.isActive())
        IdleTimer.start();
}

void TQtApplication::Idle()
{
    if (InIdle)
        return; // the running idle call asks again when it is done
    if (Holds > 0) {
        IdleWaiting = true; // called again once the hold ends
        return;
    }
    InIdle = true;
    const bool done = DoIdle();
    InIdle = false;
    if (FlushSurfaces)
        FlushSurfaces();
    if (AfterRun)
        AfterRun();
    if (!done)
        ArmIdle();
}

void TQtApplication::Hold() { ++Holds; }

void TQtApplication::Release()
{
    // Holds nest: with two open, the first release leaves the count at 1 and arms nothing.
    if (--Holds == 0 && IdleWaiting) {
        IdleWaiting = false;
        ArmIdle();
    }
}

void TQtApplication::ProcessMessages(long long untilTick)
{
    if (FlushSurfaces)
        FlushSurfaces();
    if (AfterRun)
        AfterRun();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const long long remaining = untilTick - QueryPerformanceCounter();
    // Nanoseconds are rounded up to whole milliseconds, since rounding down would wake before the
    // tick: 1500000 left gives 2 ms.
    if (remaining > 0) {
        // Sleep until a user operation or the end of the period, whichever
        // comes first.
        WakeTimer.start(static_cast<int>((remaining + 999999) / 1000000));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void TQtApplication::ShowNotice(const std::string& text, bool important)
{
    if (OnNotice)
        OnNotice(text, important);
}

void TQtApplication::ShowException(const std::string& text)
{
    if (FlushSurfaces)
        FlushSurfaces();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title), QString::fromStdString(text),
                    QMessageBox::Ok, MainWindow);
    if (OnErrorBox)
        OnErrorBox(&box);
    box.exec();
}
