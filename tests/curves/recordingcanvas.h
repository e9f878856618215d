#pragma once

#include "toolkit/canvasops.h"

#include <vector>

// A canvas that keeps every line it is given, in canvas units, instead of drawing it.
// Offset lines are resolved against the current point in single precision, as a real
// canvas does, so a renderer that loses track of the current point shows up here.
class RecordingCanvas final : public CanvasOps {
public:
    struct Segment {
        float x1, y1, x2, y2;
    };

    explicit RecordingCanvas(float scaleWidth = 641) : scaleWidth_(scaleWidth) {}

    std::vector<Segment> lines;
    int clsCount = 0;

    void Cls() override
    {
        ++clsCount;
        lines.clear();
        currentX_ = 0;
        currentY_ = 0;
    }
    void Line(float x1, float y1, float x2, float y2) override
    {
        lines.push_back({x1, y1, x2, y2});
        currentX_ = x2;
        currentY_ = y2;
    }
    void LineStep(float dx, float dy) override { Line(currentX_, currentY_, currentX_ + dx, currentY_ + dy); }
    void PSet(float, float, Colour) override {}
    float CurrentX() const override { return currentX_; }
    float CurrentY() const override { return currentY_; }
    void SetCurrentX(float x) override { currentX_ = x; }
    void SetCurrentY(float y) override { currentY_ = y; }
    float ScaleWidth() const override { return scaleWidth_; }
    Colour BackColor() const override { return backColor_; }
    void SetBackColor(Colour colour) override { backColor_ = colour; }
    Colour ForeColor() const override { return foreColor_; }
    void SetForeColor(Colour colour) override { foreColor_ = colour; }

private:
    float scaleWidth_;
    float currentX_ = 0;
    float currentY_ = 0;
    Colour backColor_ = 0x00FCEDDC;
    Colour foreColor_ = 0;
};
