#pragma once

#include "drawing/areaaverage.h"
#include "toolkit/imagecanvas.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>
#include <optional>

class ShownPicture;
struct CurveDrawing;

// The canvas control: shows its ImageCanvas at the screen's own resolution and reports
// mouse presses in canvas units. A curve that the canvas still shows is drawn again at
// that resolution with lines one device pixel wide; anything else is the canvas image
// reduced or enlarged by area averaging. Saving keeps the canvas image itself. The
// second press of a double-click is no press of its own: a double-click reports one.
// The left button reports its press when it is released without having moved the pointer
// as far as a drag begins; when it has, and dragging is allowed, the picture follows the
// pointer while the button is down and the release reports the drag instead.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    // 641 units across: the whole 641-point Mandelbrot grid and the Koch base fit.
    static constexpr int kScaleWidth = 641;

    explicit PictureBox(QWidget* parent = nullptr);

    ImageCanvas& Canvas() { return canvas_; }
    // Resizes the control and the image behind it, keeping kScaleWidth units across.
    void SetControlSize(int width, int height);
    QPointF ToCanvasUnits(QPointF widgetPos) const;
    // Where to learn which curve the canvas shows; null for none.
    void SetShownPicture(const ShownPicture* shown) { shown_ = shown; update(); }
    // The canvas's changes wait up to ms before they are painted, or till ReleaseRepaint():
    // a picture about to replace what the canvas shows is painted once, not first erased.
    void HoldRepaint(int ms);
    void ReleaseRepaint();
    // Threads to remake the screen's pixels on (AreaAverager::SetSpread); none: this one alone.
    void SetResampleSpread(AreaAverager::Spread spread, int threads) { averager_.SetSpread(std::move(spread), threads); }
    // The size of the picture on the screen, in device pixels.
    QSize ScreenSize() const;
    // The canvas as it stands, area-averaged to ScreenSize() elsewhere: shown as it is, unless the
    // canvas or the size changes before it is painted. Returns pixels of a picture shown before,
    // for the caller to make the next in (null when there are none).
    QImage ShowResampled(QImage screen);
    // Whether a left-button drag may move the picture now; none without it.
    void SetDragAllowed(std::function<bool()> allowed) { dragAllowed_ = std::move(allowed); }

signals:
    // button: 1 left, 2 right, 4 middle, other values for other buttons.
    void MouseDown(int button, float x, float y);
    // A wheel turn over canvas point (x, y): angleDelta in eighths of a degree, 120 a notch,
    // positive away from the user (a touchpad's pixels count as eighths).
    void Wheeled(float x, float y, double angleDelta);
    // A left-button drag has ended: what lay under the press is to lie (dx, dy) canvas units on.
    void Dragged(float dx, float dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The picture at device pixels, made again only when the canvas or the size changes.
    const QImage& ScreenPicture(QSize device, qreal ratio);

    ImageCanvas canvas_;
    const ShownPicture* shown_ = nullptr;
    QImage screen_;
    AreaAverager averager_;
    // Whether screen_ holds the averager's last resample of the canvas, which only the
    // canvas's changes since need to be made again in.
    bool screenResampled_ = false;
    std::uint64_t screenVersion_ = 0;
    const CurveDrawing* screenCurve_ = nullptr;
    // ShowResampled's picture till it is painted, and the canvas's version it shows.
    QImage offered_;
    QImage spareScreen_;
    std::uint64_t offeredVersion_ = 0;
    std::function<bool()> dragAllowed_;
    // While it runs, changes of the canvas are painted when it times out or is released.
    QTimer hold_;
    bool changedWhileHeld_ = false;
    // The left button's press, in widget pixels, while it is down; whether it became a drag,
    // and how far the picture follows the pointer meanwhile.
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
    QPointF dragOffset_;
};
