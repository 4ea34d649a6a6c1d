#pragma once
#include <QByteArray>
#include <string>

#include "common/Figure.h"

class QWidget;

// What the window shows as a vector figure, from the drawing operations the
// figure canvas kept: the whole client area or the plot area alone (right of
// x = 250), in a format of the output table whose kind is OutputFigure. Text boxes are measured with the window's fonts;
// the control panel's widgets, which have no drawing operations, are
// embedded as an image of what the window shows there.
QByteArray FigureBytes(QWidget& window, const TFigureCanvas& figure, bool plotAreaOnly, int format);

// The box the window's surface draws a text on, with the window's fonts.
TTextBox WindowTextBox(const std::string& text, bool inPoints, int size);
