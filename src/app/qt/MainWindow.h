#pragma once
#include <QWidget>
#include <memory>

#include "app/Form.h"
#include "app/Quorvel4.h"
#include "app/qt/QtApplication.h"
#include "app/qt/QtCanvas.h"

class QMenu;
class TImageWidget;

// The Qt window that shows TQuorvel4: its controls as widgets above an
// off-screen picture of the client area.
class TMainWindow : public QWidget, public TFormHost {
public:
    TMainWindow(TQuorvel4& form, TQtApplication& app);
    ~TMainWindow() override;

    // The client size of the maximised window on the screen it opens on,
    // worked out before it is shown: the screen's available area.
    int ClientWidth() override { return MaximizedClient.width(); }
    int ClientHeight() override { return MaximizedClient.height(); }

    TQtCanvas& Surface() { return *Canvas; }
    TImageWidget& ImageWidget() { return *Image; }
    QWidget* ControlWidget(const TControl& control) const;
    void FlushSurfaces();
    void ShowMaximizedOnScreen();
    // The context menu of the plot area (right of PlotLeft).
    QMenu* PlotMenu() const { return PlotContextMenu; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TQuorvel4& Form;
    QRect MaximizedClient; // the client area of the maximised window, on the screen
    std::unique_ptr<TQtCanvas> Canvas;
    TImageWidget* Image = nullptr;
    QMenu* PlotContextMenu = nullptr;
    std::vector<std::pair<const TControl*, QWidget*>> Widgets;
};

// The whole program on Qt, as main starts it: needs a QApplication.
class TProgram {
public:
    TProgram();
    ~TProgram();
    TQtApplication App;
    TQuorvel4 Form;
    TMainWindow Window;
};
