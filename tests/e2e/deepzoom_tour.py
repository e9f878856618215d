#!/usr/bin/python3
"""Zooms by clicks from Draw's view into the spiral round the Misiurewicz point
c = -0.10109636... + 0.95628651...i, past the end of double precision and on to a
scale of about 1e-310, and keeps a screenshot of every step.

A tool for looking at the pictures, not one of the test stages:

    /usr/bin/python3 tests/e2e/deepzoom_tour.py --program build/volutra \
        --out /tmp/tour [--count 10000] [--factor 50] [--depth 310]

Each click centres the pixel nearest the point and enlarges the picture 2 * factor
times; before it, the status bar's readout of the point under the pointer tells where the
view is, so that every click lands on the point however deep the view. Screenshots are
OUT/step-NNN-1eMMM.png (the whole screen) and OUT/canvas-NNN.png (the picture alone, as the screen shows it),
the status bar's texts go to OUT/steps.txt, and OUT/sheet-K.png puts twenty canvases
side by side with their depths. E2E_WINDOW_MANAGER (openbox by default here) and
E2E_DISPLAYS choose the desktop as for the tests.
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import time

os.environ.setdefault("E2E_WINDOW_MANAGER", "openbox")
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import mpmath as mp  # noqa: E402

import harness  # noqa: E402
import test_volutra  # noqa: E402
from test_volutra import MANDELBROT, MANDELBROT_DIALOG  # noqa: E402

# The Misiurewicz point M(4,1) near -0.1011 + 0.9563i, refined by Newton's method on
# f^5(0) = f^4(0); its spiral looks alike at every depth.
def misiurewicz_point(bits):
    mp.mp.prec = bits
    c = mp.mpc("-0.10109636384562", "0.95628651080914")
    for _ in range(100):
        z = dz = mp.mpc(0)
        for n in range(5):
            if n == 4:
                zk, dzk = z, dz
            dz, z = 2 * z * dz + 1, z * z + c
        step = (z - zk) / (dz - dzk)
        c -= step
        if abs(step) < mp.mpf(2) ** (16 - bits):
            break
    return c


def as_float(value):
    return struct.unpack("f", struct.pack("f", value))[0]


class Tour(test_volutra.ProgramTest):
    args = None

    def status_texts(self, tree=None):
        return [node.name for node in self.main_window(tree).find("label", showing=True) if node.name]

    def pointer_point(self, tree):
        """The complex number of the status bar's "Point: x + yi", in mpmath: from the tooltip,
        which keeps every digit when the bar shortens the readout."""
        labels = self.main_window(tree).find("label", showing=True)
        for text in [node.description for node in labels] + [node.name for node in labels]:
            match = re.fullmatch(r"Point: ([-\u2212]?[0-9.e+-]+) ([+\u2212-]) ([0-9.e+-]+)i", text)
            if match:
                sign = -1 if match.group(2) in "-\u2212" else 1
                return (mp.mpf(match.group(1).replace("\u2212", "-")), sign * mp.mpf(match.group(3)))
        return None

    def readout_text(self, text, tree):
        return any(node.text == text for node in self.main_window(tree).find("text", showing=True))

    def test_tour(self):
        a = self.args
        os.makedirs(a.out, exist_ok=True)
        target = misiurewicz_point(4 * a.depth + 200)
        # Draw's view and zoom base (view/zoom.h), followed click by click.
        scale, offx, offy, base = mp.mpf("0.5"), mp.mpf("0.5"), mp.mpf("-0.2"), mp.mpf("0.5")

        self.pick_figure(MANDELBROT)
        self.choose_menu("Opti0n", "Mandelbrot")
        dialog, _ = self.wait_window(MANDELBROT_DIALOG)
        self.desktop.click_node(self.text_box_beside(dialog, "z00m..."))
        self.desktop.type_text(str(a.factor))
        self.desktop.click_node(self.text_box_beside(dialog, "Count Colors..."))
        self.desktop.type_text(str(a.count))
        self.click_in_window(MANDELBROT_DIALOG, "push button", "OK")
        self.wait_window_gone(MANDELBROT_DIALOG)
        self.wait_main_enabled()
        self.desktop.click_node(self.main_control("push button", "_Draw"))
        canvas = self.canvas()
        self.desktop.wait_tree(lambda tree: self.readout_text("x0", tree) and all(
            node.enabled for node in self.main_window(tree).find("push button", showing=True)),
            "the first picture", timeout=120)
        time.sleep(1)

        log = open(os.path.join(a.out, "steps.txt"), "w")
        shots = []
        total = 0
        step = 0
        left, top, width, height = canvas.rect()
        while scale > mp.mpf(10) ** -a.depth:
            # Where the view really is: the status bar's point under the pointer, moved to the
            # middle of the canvas. (Following the clicks here instead drifts once the program's
            # double views round their offsets.)
            self.desktop.move(left + width // 2 + step % 2, top + width // 2)
            units = mp.mpf(as_float((width // 2 + step % 2) * 641.0 / width)), mp.mpf(as_float(width // 2 * 641.0 / width))
            time.sleep(0.3)
            shown = self.desktop.wait_tree(lambda tree: self.pointer_point(tree), "the point readout")
            mp.mp.prec = 4 * a.depth + 200
            offx = -(shown[0] - (units[0] - 320) * scale / 100)
            offy = -(shown[1] - (units[1] - 320) * scale / 100)
            # The screen pixel nearest the point, and the canvas units the program makes of it
            # (toolkit/picturebox.cpp: pixel * 641 / width, as a float).
            px = int(mp.nint((320 + (target.real + offx) * 100 / scale) * width / 641))
            py = int(mp.nint((320 + (target.imag + offy) * 100 / scale) * width / 641))
            if not (0 <= px < width and 0 <= py < width):
                raise RuntimeError("the point left the canvas at step %d: (%d, %d)" % (step, px, py))
            self.desktop.click(left + px, top + py)
            scale = scale * base / a.factor
            total += a.factor
            step += 1
            started = time.monotonic()
            self.desktop.wait_tree(lambda tree: self.readout_text("x%d" % total, tree) and all(
                node.enabled for node in self.main_window(tree).find("push button", showing=True)),
                "the picture of step %d" % step, timeout=600)
            seconds = time.monotonic() - started
            time.sleep(0.3)
            depth = -int(mp.floor(mp.log10(scale)))
            name = os.path.join(a.out, "step-%03d-1e%03d.png" % (step, depth))
            self.desktop.save_screenshot(name)
            crop = os.path.join(a.out, "canvas-%03d.png" % step)
            subprocess.run(["convert", name, "-crop", "%dx%d+%d+%d" % (width, width, left, top), "+repage", crop],
                           check=True)
            shots.append((crop, "%d: %s" % (step, mp.nstr(scale, 3))))
            texts = " | ".join(self.status_texts())
            log.write("step %d scale %s click (%d, %d) %.1f s: %s\n" % (step, mp.nstr(scale, 5), px, py, seconds, texts))
            log.flush()
            print("step %d scale %s %.1f s" % (step, mp.nstr(scale, 5), seconds), flush=True)

        for k in range(0, len(shots), 20):
            group = shots[k:k + 20]
            command = ["montage"]
            for crop, label in group:
                command += ["-label", label, crop]
            command += ["-tile", "5x", "-geometry", "320x320+4+4", os.path.join(a.out, "sheet-%d.png" % (k // 20))]
            subprocess.run(command, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--factor", type=int, default=50)
    parser.add_argument("--depth", type=int, default=310)
    Tour.args = parser.parse_args()  # test_volutra took --program PATH already
    if not test_volutra.PROGRAM:
        parser.error("--program PATH is needed")
    test_volutra.PROGRAM = os.path.abspath(test_volutra.PROGRAM)
    test_volutra.TEST_BUDGET_SECONDS = 4 * 3600
    result = __import__("unittest").TextTestRunner(verbosity=2).run(
        __import__("unittest").defaultTestLoader.loadTestsFromTestCase(Tour))
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
