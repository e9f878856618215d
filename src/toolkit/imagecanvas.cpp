#include "toolkit/imagecanvas.h"

#include "drawing/columnrows.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr Colour kStartBackColor = 0x00FCEDDC;
constexpr Colour kWindowText = 0x00000000;
// A line heads back only against lines of its own run. Runs end where the canvas was
// always painted in batches: every 4096 lines, and wherever anything else touches the
// image; the pictures stay the same to the pixel.
constexpr int kLinesPerRun = 4096;
}

ImageCanvas::ImageCanvas(int widthUnits, int heightUnits)
    : image_(widthUnits, heightUnits, QImage::Format_RGB32), backColor_(kStartBackColor), foreColor_(kWindowText)
{
    image_.fill(ToArgb(backColor_));
}

ImageCanvas::~ImageCanvas() = default;

void ImageCanvas::Resize(int widthUnits, int heightUnits)
{
    EndLineRun();
    image_ = QImage(widthUnits, heightUnits, QImage::Format_RGB32);
    Cls();
}

const QImage& ImageCanvas::Image()
{
    EndLineRun();
    changedSinceImage_ = false;
    return image_;
}

void ImageCanvas::EndLineRun()
{
    lines_.reset();
    linesInRun_ = 0;
}

QRect ImageCanvas::TakeChanged()
{
    if (linesLeft_ <= linesRight_) {
        // The lines' box with a pixel to spare for rounding, its ends first brought into int range.
        const auto bound = [](float v, int size) { return static_cast<int>(std::clamp(v, -2.0f, size + 2.0f)); };
        const int left = bound(std::floor(linesLeft_), image_.width()) - 1;
        const int right = bound(std::ceil(linesRight_), image_.width()) + 1;
        const int top = bound(std::floor(linesTop_), image_.height()) - 1;
        const int bottom = bound(std::ceil(linesBottom_), image_.height()) + 1;
        changedArea_ |= QRect(QPoint(left, top), QPoint(right, bottom)) & image_.rect();
        linesLeft_ = linesTop_ = std::numeric_limits<float>::infinity();
        linesRight_ = linesBottom_ = -std::numeric_limits<float>::infinity();
    }
    return std::exchange(changedArea_, QRect());
}

void ImageCanvas::NotifyChanged(const QRect& area)
{
    changedArea_ |= area & image_.rect();
    Touch();
}

void ImageCanvas::Touch()
{
    ++version_;
    if (changedSinceImage_)
        return;
    changedSinceImage_ = true;
    if (changed_)
        changed_();
}

void ImageCanvas::Erase()
{
    EndLineRun();
    // Pixels still shared (with the record of what was drawn) are left to the sharer instead of
    // being copied only to be overwritten.
    if (!image_.isDetached())
        image_ = QImage(image_.size(), image_.format());
    image_.fill(ToArgb(backColor_));
    NotifyChanged(image_.rect());
}

void ImageCanvas::DrawLine(float x1, float y1, float x2, float y2)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    if (!lines_) {
        lines_.emplace(PixelRows{reinterpret_cast<std::uint32_t*>(image_.bits()), image_.width(), image_.height(),
                                 image_.bytesPerLine() / 4},
                       ToArgb(foreColor_));
    }
    lines_->Line(x1, y1, x2, y2);
    if (++linesInRun_ == kLinesPerRun)
        EndLineRun();
    linesLeft_ = std::min(linesLeft_, std::min(x1, x2));
    linesRight_ = std::max(linesRight_, std::max(x1, x2));
    linesTop_ = std::min(linesTop_, std::min(y1, y2));
    linesBottom_ = std::max(linesBottom_, std::max(y1, y2));
    Touch();
}

void ImageCanvas::PSet(float x, float y, Colour colour)
{
    EndLineRun();
    // Compare before converting: a float far outside int range must not be cast.
    if (!(x >= -0.5f && x < image_.width() - 0.5f && y >= -0.5f && y < image_.height() - 0.5f))
        return;
    const int px = static_cast<int>(std::floor(x + 0.5f));
    const int py = static_cast<int>(std::floor(y + 0.5f));
    reinterpret_cast<QRgb*>(image_.scanLine(py))[px] = ToArgb(colour);
    NotifyChanged(QRect(px, py, 1, 1));
}

void ImageCanvas::PutColumns(int first, int end, const std::uint32_t* colours, int rows)
{
    EndLineRun();
    const int from = std::max(first, 0);
    const int to = std::min(end, image_.width());
    const int height = std::min(rows, image_.height());
    if (from >= to || height <= 0)
        return;
    // Straight into the pixels: bits() once.
    ColumnsToRows(colours, first, end, rows,
                  {reinterpret_cast<std::uint32_t*>(image_.bits()), image_.width(), image_.height(), image_.bytesPerLine() / 4});
    NotifyChanged(QRect(from, 0, to - from, height));
}

QImage ImageCanvas::Adopt(QImage picture)
{
    if (picture.size() != image_.size() || picture.format() != image_.format())
        return picture;
    EndLineRun();
    std::swap(image_, picture);
    NotifyChanged(image_.rect());
    return picture;
}

void ImageCanvas::Transform(const QTransform& transform, const QRect& area)
{
    EndLineRun();
    const QRect part = area & image_.rect();
    if (part.isEmpty())
        return;
    const QImage last = image_.copy(part);
    QPainter painter(&image_);
    painter.fillRect(part, QColor::fromRgb(ToArgb(backColor_)));
    painter.setClipRect(part);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform);
    painter.drawImage(QPointF(part.topLeft()), last);
    painter.end();
    NotifyChanged(part);
}

void ImageCanvas::SetBackColor(Colour colour)
{
    backColor_ = colour;
    Cls();
}

void ImageCanvas::SetForeColor(Colour colour)
{
    EndLineRun();
    foreColor_ = colour;
}
