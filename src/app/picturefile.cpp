#include "app/picturefile.h"

#include "app/svgcanvas.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {
// Follows the current point and counts lines, drawing nothing.
class LineCounter final : public CanvasOps {
public:
    std::int64_t lines = 0;

    void Cls() override { x_ = y_ = 0; }
    void Line(float, float, float x2, float y2) override
    {
        ++lines;
        x_ = x2;
        y_ = y2;
    }
    void LineStep(float dx, float dy) override { Line(x_, y_, x_ + dx, y_ + dy); }
    void PSet(float, float, Colour) override {}
    float CurrentX() const override { return x_; }
    float CurrentY() const override { return y_; }
    void SetCurrentX(float x) override { x_ = x; }
    void SetCurrentY(float y) override { y_ = y; }
    float ScaleWidth() const override { return 641; }
    Colour BackColor() const override { return 0; }
    void SetBackColor(Colour) override {}
    Colour ForeColor() const override { return 0; }
    void SetForeColor(Colour) override {}

private:
    float x_ = 0;
    float y_ = 0;
};
}

std::optional<QString> WritePng(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QImageWriter writer(&file, "png");
    if (!writer.write(image))
        return file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> WriteSvg(const CurveDrawing& curve, const QSize& size, Colour background, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The canvas shows one unit per pixel at 96 dots per inch.
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("Volutra's curves..."));
    {
        QPainter painter;
        if (!painter.begin(&generator))
            return QStringLiteral("the SVG drawing could not be started");
        SvgCanvas canvas(painter, size, background, curve.lineColour);
        canvas.Cls();
        curve.draw(canvas);
        canvas.Finish();
        painter.end();
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::int64_t CountLines(const CurveDrawing& curve)
{
    LineCounter counter;
    curve.draw(counter);
    return counter.lines;
}
