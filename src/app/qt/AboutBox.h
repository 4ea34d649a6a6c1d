#pragma once

class QWidget;

// A box over parent with the program's version, its licence and what it
// simulates. It does not block: the program goes on behind it, and a second
// request brings the open box to the front.
void ShowAboutBox(QWidget* parent);
