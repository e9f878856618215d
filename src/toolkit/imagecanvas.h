#pragma once

#include "toolkit/canvasops.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

// A canvas that draws into an image it owns, one pixel per canvas unit.
class ImageCanvas final : public CanvasOps {
public:
    ImageCanvas(int widthUnits, int heightUnits);
    ~ImageCanvas() override;

    // Called after every change of the drawing, so that a view can schedule a repaint.
    void SetChangedCallback(std::function<void()> callback) { changed_ = std::move(callback); }

    // Gives the drawing a new size in units, erased to the background colour.
    void Resize(int widthUnits, int heightUnits);

    // The drawing as it stands; finishes any pending line drawing first.
    const QImage& Image();

    void Cls() override;
    void Line(float x1, float y1, float x2, float y2) override;
    void LineStep(float dx, float dy) override;
    void PSet(float x, float y, Colour colour) override;
    float CurrentX() const override { return currentX_; }
    float CurrentY() const override { return currentY_; }
    void SetCurrentX(float x) override { currentX_ = x; }
    void SetCurrentY(float y) override { currentY_ = y; }
    float ScaleWidth() const override { return static_cast<float>(image_.width()); }
    Colour BackColor() const override { return backColor_; }
    void SetBackColor(Colour colour) override;
    Colour ForeColor() const override { return foreColor_; }
    void SetForeColor(Colour colour) override;

private:
    void EndPainting();
    void NotifyChanged();

    QImage image_;
    // Kept open across consecutive lines: opening a painter per line would dominate a curve's time.
    std::unique_ptr<QPainter> painter_;
    float currentX_ = 0;
    float currentY_ = 0;
    Colour backColor_;
    Colour foreColor_;
    std::function<void()> changed_;
};
