#pragma once

#include "drawing/canvasops.h"
#include "drawing/linerasteriser.h"

#include <QImage>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

// A canvas that draws into an image it owns, one pixel per canvas unit.
class ImageCanvas final : public CanvasOps {
public:
    ImageCanvas(int widthUnits, int heightUnits);
    ~ImageCanvas() override;

    // Called when the drawing changes after the last Image(), so that a view can schedule
    // a repaint.
    void SetChangedCallback(std::function<void()> callback) { changed_ = std::move(callback); }

    // Gives the drawing a new size in units, erased to the background colour.
    void Resize(int widthUnits, int heightUnits);

    // The drawing as it stands.
    const QImage& Image();
    // Changes with every change of the drawing, so that a view can tell that it is out of date.
    std::uint64_t Version() const { return version_; }
    // The part of the drawing changed since the last call, and forgets it: for the one view
    // that remakes only what changed.
    QRect TakeChanged();

    // Columns first to end - 1 of the drawing from its top, rows pixels each (0xFFRRGGBB), one
    // column after the other in colours; what falls outside the drawing is left out.
    void PutColumns(int first, int end, const std::uint32_t* colours, int rows);
    // The drawing becomes picture, of the drawing's size and format, as it stands; returns the
    // pixels it had (picture itself, the drawing unchanged, when it does not fit).
    QImage Adopt(QImage picture);
    // The part of the drawing in area moved and scaled at once by transform (canvas units to
    // canvas units), clipped to area, what it uncovers there in the background colour; the
    // rest stays. The last picture shown in the place of the next one.
    void Transform(const QTransform& transform, const QRect& area);

    void PSet(float x, float y, Colour colour) override;
    float ScaleWidth() const override { return static_cast<float>(image_.width()); }
    Colour BackColor() const override { return backColor_; }
    void SetBackColor(Colour colour) override;
    Colour ForeColor() const override { return foreColor_; }
    void SetForeColor(Colour colour) override;

private:
    void Erase() override;
    void DrawLine(float x1, float y1, float x2, float y2) override;
    void EndLineRun();
    void NotifyChanged(const QRect& area);
    // Marks the drawing changed without widening the changed part.
    void Touch();

    QImage image_;
    // Draws the lines of the current run straight into image_. It is made at a run's
    // first line, after Image() may have shared the pixels, so that writing detaches them.
    std::optional<LineRasteriser> lines_;
    int linesInRun_ = 0;
    bool changedSinceImage_ = false;
    QRect changedArea_;
    // The box of the lines drawn since the last TakeChanged(), in canvas units: kept as
    // floats so that a line costs four compares, and made a QRect only when it is asked for.
    float linesLeft_ = std::numeric_limits<float>::infinity();
    float linesTop_ = std::numeric_limits<float>::infinity();
    float linesRight_ = -std::numeric_limits<float>::infinity();
    float linesBottom_ = -std::numeric_limits<float>::infinity();
    std::uint64_t version_ = 0;
    Colour backColor_;
    Colour foreColor_;
    std::function<void()> changed_;
};
