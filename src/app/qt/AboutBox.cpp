/*
 * Builds the message box as a named child of the given window, so that the parent's own child list
 * tells whether one is already open.
 */
#include "app/qt/AboutBox.h"

#include <QIcon>
#include <QMessageBox>

void ShowAboutBox(QWidget* parent)
{
    // Found by the object name set below, among direct children only; parent must not be null.
    if (auto* open = parent->findChild<QMessageBox*>("AboutBox", Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* box = new QMessageBox(parent);
    box->setObjectName("AboutBox");
    // Closing destroys the box, so a later request no longer finds it and builds a new one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About Quorvel4"));
    box->setIconPixmap(QIcon::fromTheme("quorvel4").pixmap(64, 64));
    box->setText(QStringLiteral("Quorvel4 " QUORVEL4_VERSION));
    box->setInformativeText(QStringLiteral(
        "Quorvel4 simulates one mass on a line, pulled by a spring, slowed by a damper and pushed by an "
        "actuator, under a cascaded position and velocity controller. It redraws the step response five "
        "times a second while you move the sliders for the two gains, the load mass, the spring rate, the "
        "damping rate and the reference step, and it measures by simulation the frequency responses of "
        "three signal paths for three textbook plants: a spring, a damper and a free mass.\n\n"
        "Copyright 2026 The Quorvel4 developers. Released under the MIT License.\n\n"
        "The window's typeface, Liberation Sans Narrow, is copyright 2007 Red Hat, Inc., under the GNU General "
        "Public License version 2 with the font exception; LIBERATION is a trademark of Red Hat, Inc."));
    box->setStandardButtons(QMessageBox::Ok);
    // open() returns at once, so the box must live on the heap and not on this stack.
    box->open();
}
