#!/usr/bin/env python3
"""Renders the program's icon, the Hilbert motif of src/toolkit/icon.png, at each hicolor
size with ImageMagick: run at development time, the PNGs are committed.

Each size has its own layout so that the lines fall on whole pixels: small sizes show
the second order of the curve as the 32-pixel motif does, large ones the third, as the
logo does. 32 pixels is the motif itself.
"""
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
MOTIF = os.path.join(HERE, "..", "..", "src", "toolkit", "icon.png")
BACKGROUND = "#53A6F0"
HALO = "#24488D"
LINE = "#000040"

# size: (order, first point, spacing, line width, halo width on each side)
LAYOUTS = {
    16: (2, 2, 4, 2, 0),
    48: (2, 6, 12, 4, 2),
    64: (3, 4, 8, 2, 1),
    128: (3, 8, 16, 4, 2),
    256: (3, 16, 32, 8, 4),
}


def hilbert(order):
    """The points of the Hilbert curve of the order on a 2^order grid (y downwards),
    from the top-left corner to the top-right one, so that it opens upwards."""
    n = 1 << order
    points = []
    for d in range(n * n):
        x = y = 0
        t = d
        s = 1
        while s < n:
            rx = 1 & (t // 2)
            ry = 1 & (t ^ rx)
            if ry == 0:
                if rx == 1:
                    x, y = s - 1 - x, s - 1 - y
                x, y = y, x
            x += s * rx
            y += s * ry
            t //= 4
            s *= 2
        points.append((x, y))
    return points


def rectangles(points, width):
    """Each step of the curve as a filled rectangle of whole pixels (the steps are
    horizontal or vertical), reaching half the width past its ends so that corners close.
    A point p stands for the pixel boundary p; the stroke covers pixels p - width/2 up to
    p + width/2 - 1."""
    half = width // 2
    shapes = []
    for (x1, y1), (x2, y2) in zip(points, points[1:]):
        shapes.append("rectangle %d,%d %d,%d" % (min(x1, x2) - half, min(y1, y2) - half,
                                                 max(x1, x2) + half - 1, max(y1, y2) + half - 1))
    return " ".join(shapes)


def render(size, layout, target):
    order, first, spacing, width, halo = layout
    points = [(first + spacing * x, first + spacing * y) for x, y in hilbert(order)]
    command = ["convert", "-size", "%dx%d" % (size, size), "xc:" + BACKGROUND, "+antialias", "-stroke", "none"]
    if halo:
        command += ["-fill", HALO, "-draw", rectangles(points, width + 2 * halo)]
    command += ["-fill", LINE, "-draw", rectangles(points, width)]
    command += ["-define", "png:exclude-chunks=date,time", "PNG32:" + target]
    subprocess.run(command, check=True)


def main():
    for size in (16, 32, 48, 64, 128, 256):
        folder = os.path.join(HERE, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, "org.volutra.Curves.png")
        if size == 32:
            shutil.copyfile(MOTIF, target)
        else:
            render(size, LAYOUTS[size], target)
        print(target)


if __name__ == "__main__":
    main()
