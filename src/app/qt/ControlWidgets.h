#pragma once
#include <QWidget>

#include "common/Controls.h"

class TQtApplication;
class TQtCanvas;

// The Qt widget that shows a control and feeds its user operations back:
// every operation of a track bar (drag, click on the track, arrow key, wheel)
// raises its change event, also when the thumb ends where it was.
QWidget* CreateControlWidget(TControl& control, QWidget* parent, TQtApplication& app);

QColor SystemColor(TSysColor c);

// Image1: shows its own off-screen picture.
class TImageWidget : public QWidget {
public:
    TImageWidget(QWidget* parent, TImage& image);
    ~TImageWidget() override;
    TQtCanvas& Surface() { return *Canvas; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TQtCanvas* Canvas;
};
