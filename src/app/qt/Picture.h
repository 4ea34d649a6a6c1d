#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

class QWidget;

// What the window shows, at its device resolution: the whole client area
// with the control panel, or the plot area alone (right of x = 250).
QImage WindowPicture(QWidget& window, bool plotAreaOnly);

// The picture as a PNG file's bytes; empty, with the reason, when it cannot
// be encoded. (The file is written with TAtomicFile: whole or not at all.)
QByteArray PngBytes(const QImage& picture, QString& reason);
