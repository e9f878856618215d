#include "toolkit/picturebox.h"

#include "drawing/areaaverage.h"
#include "drawing/screencurve.h"
#include "toolkit/shownpicture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
int ImageHeightFor(int width, int height)
{
    return width > 0 ? static_cast<int>(std::lround(double(PictureBox::kScaleWidth) * height / width)) : PictureBox::kScaleWidth;
}

int ButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}
}

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent), canvas_(kScaleWidth, kScaleWidth)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    hold_.setSingleShot(true);
    connect(&hold_, &QTimer::timeout, this, &PictureBox::ReleaseRepaint);
    canvas_.SetChangedCallback([this] {
        if (hold_.isActive())
            changedWhileHeld_ = true;
        else
            update();
    });
}

void PictureBox::HoldRepaint(int ms)
{
    hold_.start(ms);
}

void PictureBox::ReleaseRepaint()
{
    hold_.stop();
    if (std::exchange(changedWhileHeld_, false))
        update();
}

void PictureBox::SetControlSize(int width, int height)
{
    resize(width, height);
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int imageHeight = ImageHeightFor(width(), height());
    if (canvas_.Image().height() == imageHeight)
        return;
    // Only start-up resizes the canvas, before anything is drawn.
    canvas_.Resize(kScaleWidth, imageHeight);
}

QPointF PictureBox::ToCanvasUnits(QPointF widgetPos) const
{
    if (width() <= 0 || height() <= 0)
        return widgetPos;
    return {widgetPos.x() * kScaleWidth / width(), widgetPos.y() * kScaleWidth / width()};
}

QSize PictureBox::ScreenSize() const
{
    const qreal ratio = devicePixelRatioF();
    return {std::max(1, qRound(width() * ratio)), std::max(1, qRound(height() * ratio))};
}

QImage PictureBox::ShowResampled(QImage screen)
{
    offered_ = std::move(screen);
    offeredVersion_ = canvas_.Version();
    return std::exchange(spareScreen_, QImage());
}

void PictureBox::paintEvent(QPaintEvent*)
{
    const QSize device = ScreenSize();
    QPainter painter(this);
    if (dragging_) {
        // The picture follows the pointer; what it uncovers shows the background.
        painter.fillRect(rect(), QColor::fromRgb(ToArgb(canvas_.BackColor())));
    }
    painter.drawImage(dragging_ ? dragOffset_ : QPointF(0, 0),
                      ScreenPicture(device, double(device.width()) / std::max(1, width())));
}

const QImage& PictureBox::ScreenPicture(QSize device, qreal ratio)
{
    const QImage& image = canvas_.Image();
    const CurveDrawing* curve = shown_ ? shown_->CurveShown(image) : nullptr;
    if (screen_.size() == device && screenVersion_ == canvas_.Version() && screenCurve_ == curve)
        return screen_;
    if (QImage offered = std::exchange(offered_, QImage());
        offeredVersion_ == canvas_.Version() && offered.size() == device && !curve) {
        canvas_.TakeChanged();
        spareScreen_ = std::exchange(screen_, std::move(offered));
        screen_.setDevicePixelRatio(ratio);
        // The averager keeps the rows of its last resample, not of this one.
        screenResampled_ = false;
        screenVersion_ = canvas_.Version();
        screenCurve_ = nullptr;
        return screen_;
    }
    const QRect changed = canvas_.TakeChanged();
    // The last resample stays on the screen where the canvas has not changed since.
    const bool keep = screen_.size() == device && screenResampled_ && !curve;
    if (screen_.size() != device)
        screen_ = QImage(device, QImage::Format_RGB32);
    // Device pixels one to one, the picture as large as the control.
    screen_.setDevicePixelRatio(ratio);
    const PixelRows target{reinterpret_cast<std::uint32_t*>(screen_.bits()), screen_.width(), screen_.height(),
                           screen_.bytesPerLine() / 4};
    const BasicPixelRows<const std::uint32_t> source{reinterpret_cast<const std::uint32_t*>(image.constBits()),
                                                     image.width(), image.height(), image.bytesPerLine() / 4};
    if (curve) {
        DrawCurveOnScreen(curve->draw, canvas_.ScaleWidth(), target, canvas_.BackColor(), curve->lineColour);
    } else if (keep) {
        averager_.ResampleChanged(source, target, {changed.x(), changed.y(), changed.width(), changed.height()});
    } else {
        averager_.Resample(source, target);
    }
    screenResampled_ = !curve;
    screenVersion_ = canvas_.Version();
    screenCurve_ = curve;
    return screen_;
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A click or the start of a drag: the release tells.
        pressedAt_ = event->position();
        dragging_ = false;
        return;
    }
    const QPointF units = ToCanvasUnits(event->position());
    emit MouseDown(ButtonCode(event->button()), static_cast<float>(units.x()), static_cast<float>(units.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->position() - *pressedAt_;
    if (!dragging_ && moved.manhattanLength() >= QApplication::startDragDistance() && dragAllowed_ && dragAllowed_())
        dragging_ = true;
    if (dragging_) {
        dragOffset_ = moved;
        update();
    }
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedAt_)
        return;
    const QPointF pressed = *pressedAt_;
    pressedAt_.reset();
    if (!dragging_) {
        const QPointF units = ToCanvasUnits(pressed);
        emit MouseDown(1, static_cast<float>(units.x()), static_cast<float>(units.y()));
        return;
    }
    dragging_ = false;
    const QPointF units = ToCanvasUnits(event->position() - pressed);
    dragOffset_ = {};
    update();
    emit Dragged(static_cast<float>(units.x()), static_cast<float>(units.y()));
}

void PictureBox::wheelEvent(QWheelEvent* event)
{
    // Taken here in any case: the window around has no use for it.
    event->accept();
    double delta = event->angleDelta().y();
    if (delta == 0)
        delta = event->pixelDelta().y();
    if (delta == 0 || dragging_)
        return;
    const QPointF units = ToCanvasUnits(event->position());
    emit Wheeled(static_cast<float>(units.x()), static_cast<float>(units.y()), delta);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // QWidget would take it for a second press, and a double-click would zoom twice.
    event->accept();
}
