#include "app/picturefile.h"

#include "app/svgcanvas.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {
// Counts lines, drawing nothing.
class LineCounter final : public CanvasOps {
public:
    std::int64_t lines = 0;

    void PSet(float, float, Colour) override {}
    float ScaleWidth() const override { return 641; }
    Colour BackColor() const override { return 0; }
    void SetBackColor(Colour) override {}
    Colour ForeColor() const override { return 0; }
    void SetForeColor(Colour) override {}

private:
    void Erase() override {}
    void DrawLine(float, float, float, float) override { ++lines; }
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
