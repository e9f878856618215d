#include "app/svgcanvas.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr qsizetype kPolylinePiece = 4096;

QColor ToQColor(Colour colour)
{
    return QColor::fromRgb(ToArgb(colour));
}
}

SvgCanvas::SvgCanvas(QPainter& painter, QSizeF size, Colour backColor, Colour foreColor)
    : painter_(painter), size_(size), backColor_(backColor), foreColor_(foreColor)
{
}

SvgCanvas::~SvgCanvas() = default;

void SvgCanvas::Finish()
{
    if (polyline_.size() < 2) {
        polyline_.clear();
        return;
    }
    // One unit wide like the canvas's lines, but scaling with the drawing.
    QPen pen(ToQColor(foreColor_), 1.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPolyline(polyline_);
    polyline_.clear();
}

void SvgCanvas::Erase()
{
    polyline_.clear();
    painter_.fillRect(QRectF(QPointF(0, 0), size_), ToQColor(backColor_));
}

void SvgCanvas::DrawLine(float x1, float y1, float x2, float y2)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    const QPointF start(x1, y1);
    const bool continues =
        !polyline_.isEmpty() && polyline_.constLast().x() == start.x() && polyline_.constLast().y() == start.y();
    if (!continues || polyline_.size() >= kPolylinePiece) {
        Finish();
        // A piece that continues the last one starts where it ended.
        polyline_.append(start);
    }
    polyline_.append(QPointF(x2, y2));
}

void SvgCanvas::PSet(float x, float y, Colour colour)
{
    Finish();
    painter_.fillRect(QRectF(x - 0.5, y - 0.5, 1, 1), ToQColor(colour));
}

void SvgCanvas::SetBackColor(Colour colour)
{
    backColor_ = colour;
    Cls();
}

void SvgCanvas::SetForeColor(Colour colour)
{
    Finish();
    foreColor_ = colour;
}
