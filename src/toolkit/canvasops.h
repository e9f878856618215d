#pragma once

#include "toolkit/colour.h"

// What the renderers need of a canvas. Coordinates are canvas units, (0, 0) at the
// top-left corner, x to the right, y downwards; drawing outside the area is clipped.
class CanvasOps {
public:
    virtual ~CanvasOps() = default;

    // Erases everything to BackColor and moves the current point to (0, 0).
    virtual void Cls() = 0;
    // A one-unit-wide line in ForeColor; the current point becomes (x2, y2).
    virtual void Line(float x1, float y1, float x2, float y2) = 0;
    // A line from the current point by the offset (dx, dy); the current point moves to its end.
    virtual void LineStep(float dx, float dy) = 0;
    virtual void PSet(float x, float y, Colour colour) = 0;

    virtual float CurrentX() const = 0;
    virtual float CurrentY() const = 0;
    virtual void SetCurrentX(float x) = 0;
    virtual void SetCurrentY(float y) = 0;
    virtual float ScaleWidth() const = 0;

    virtual Colour BackColor() const = 0;
    // Takes effect at once and erases the drawing.
    virtual void SetBackColor(Colour colour) = 0;
    virtual Colour ForeColor() const = 0;
    virtual void SetForeColor(Colour colour) = 0;
};
