#include "app/qt/ControlWidgets.h"

#include <algorithm>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "app/qt/QtApplication.h"
#include "app/qt/QtCanvas.h"

QColor SystemColor(TSysColor c)
{
    const TColor rgb = SystemColorRgb(c);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

namespace {

class TButtonView : public QObject, public TControlObserver {
public:
    TButtonView(TButton& button, QPushButton* widget) : QObject(widget), Button(button), Widget(widget)
    {
        button.Observer = this;
    }
    ~TButtonView() override
    {
        if (Button.Observer == this)
            Button.Observer = nullptr;
    }
    void CaptionChanged(TControl& control) override
    {
        Widget->setText(QString::fromStdString(static_cast<TButton&>(control).Caption()));
    }

private:
    TButton& Button;
    QPushButton* Widget;
};

// A slider that reports the end of a mouse operation that moved nothing. A
// click on its track already moves it one page towards the click on the
// press (the toolkit's slider triggers the page step at once and only repeats
// it while the button is held), and a drag moves it as it goes: each of those
// has had its change event, so the release adds none. A press and release on
// the thumb that leaves it in place gets its one change event here.
class TTrackBarSlider : public QSlider {
public:
    using QSlider::QSlider;
    std::function<void()> OnOperationEnd;
    bool ActedSincePress = false; // an action was triggered since the last press

protected:
    // The groove, the tick marks and the thumb, each in a call of its own,
    // in the order the slider paints them. Drawn in one call, the tick marks
    // of the toolkit's own style take the colour of the groove's highlight
    // (blue) whenever the style has just drawn that highlight afresh rather
    // than from its pixmap cache, and the outline's grey otherwise: a bar's
    // look depended on what had been painted before (the first paint after
    // a change of the window's activation, or of hover or press, misses the
    // cache). The screen and a picture of the window drawn later disagreed.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        for (const QStyle::SubControl part : {QStyle::SC_SliderGroove, QStyle::SC_SliderTickmarks,
                                              QStyle::SC_SliderHandle}) {
            if (part == QStyle::SC_SliderTickmarks && tickPosition() == QSlider::NoTicks)
                continue;
            option.subControls = part;
            style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            ActedSincePress = false;
        QSlider::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QSlider::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && !ActedSincePress && OnOperationEnd)
            OnOperationEnd();
    }
};

class TTrackBarView : public QObject, public TControlObserver {
public:
    TTrackBarView(TTrackBar& bar, TTrackBarSlider* widget, TQtApplication& app)
        : QObject(widget), Bar(bar), Widget(widget)
    {
        bar.Observer = this;
        // sliderPosition already holds where the operation ends.
        QObject::connect(widget, &QAbstractSlider::actionTriggered, this, [this, widget, &app](int) {
            widget->ActedSincePress = true;
            Bar.UserChange(Widget->sliderPosition());
            app.ArmIdle();
        });
        widget->OnOperationEnd = [this, &app] {
            Bar.UserChange(Widget->sliderPosition());
            app.ArmIdle();
        };
    }
    ~TTrackBarView() override
    {
        if (Bar.Observer == this)
            Bar.Observer = nullptr;
    }
    void PositionChanged(TControl&) override
    {
        if (Widget->sliderPosition() == Bar.Position() && Widget->value() == Bar.Position())
            return;
        const QSignalBlocker block(Widget);
        Widget->setValue(Bar.Position());
        Widget->setSliderPosition(Bar.Position());
    }
    // A locked track bar takes no operation: the slider is disabled (and a
    // screen reader hears it as such, with its description saying why).
    void LockChanged(TControl&) override { Widget->setEnabled(!Bar.Locked()); }

private:
    TTrackBar& Bar;
    QSlider* Widget;
};

void Place(QWidget* w, const TControl& c)
{
    w->setGeometry(c.Left, c.Top, c.Width, c.Height);
    w->setFont(WindowFont(c.FontHeight));
    w->setObjectName(QString::fromStdString(c.Name));
}

} // namespace

TImageWidget::TImageWidget(QWidget* parent, TImage& image) : QWidget(parent)
{
    const qreal dpr = parent->devicePixelRatioF();
    Canvas = new TQtCanvas(this, QSize(image.Width, image.Height), dpr, QColor(Qt::white), QColor(Qt::white));
    image.Canvas = Canvas;
}

TImageWidget::~TImageWidget() { delete Canvas; }

void TImageWidget::paintEvent(QPaintEvent* event)
{
    Canvas->Flush(); // the pixels are up to date once the frame has ended
    QPainter p(this);
    Canvas->PaintOnto(p, event->region());
}

QWidget* CreateControlWidget(TControl& control, QWidget* parent, TQtApplication& app)
{
    QWidget* widget = nullptr;
    if (auto* bar = dynamic_cast<TTrackBar*>(&control)) {
        auto* slider = new TTrackBarSlider(bar->Vertical ? Qt::Vertical : Qt::Horizontal, parent);
        slider->setRange(bar->Min, bar->Max);
        slider->setSingleStep(1);
        slider->setPageStep(TrackBarPageStep(*bar));
        slider->setTickInterval(1);
        slider->setTickPosition(bar->Vertical ? QSlider::TicksRight : QSlider::TicksBelow);
        slider->setTracking(true);
        if (bar->Vertical) {
            // Minimum at the top; down moves the thumb down.
            slider->setInvertedAppearance(true);
            slider->setInvertedControls(true);
        }
        slider->setValue(bar->Position());
        slider->setFocusPolicy(Qt::StrongFocus);
        slider->setEnabled(!bar->Locked());
        new TTrackBarView(*bar, slider, app);
        widget = slider;
    } else if (auto* button = dynamic_cast<TButton*>(&control)) {
        auto* push = new QPushButton(QString::fromStdString(button->Caption()), parent);
        // A read-out (no handler) is no Tab stop: it is a part of its slider.
        push->setFocusPolicy(button->OnClick ? Qt::StrongFocus : Qt::NoFocus);
        push->setAutoDefault(false);
        new TButtonView(*button, push);
        QObject::connect(push, &QPushButton::clicked, push, [button, &app] {
            button->Click();
            app.ArmIdle();
        });
        widget = push;
    } else if (auto* label = dynamic_cast<TLabel*>(&control)) {
        auto* text = new QLabel(QString::fromStdString(label->Caption), parent);
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, SystemColor(label->FontColor));
        if (label->Color != TSysColor::Default) {
            pal.setColor(QPalette::Window, SystemColor(label->Color));
            text->setAutoFillBackground(true);
        }
        text->setPalette(pal);
        text->setAlignment(label->CenterVertically ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignTop);
        widget = text;
    } else if (auto* image = dynamic_cast<TImage*>(&control)) {
        widget = new TImageWidget(parent, *image);
    }
    if (widget)
        Place(widget, control);
    return widget;
}
