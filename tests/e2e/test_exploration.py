"""End-to-end tests of the tools beyond the designed figures: L-system curves from the
rule editor, the Formula submenu, the Julia pane following the pointer, the orbit
drawn while Shift is held and the gradient editor.

Run: /usr/bin/python3 test_exploration.py --program build/volutra [TestCase[.test]]
With E2E_SCREENSHOTS=FOLDER each case also keeps screenshots of what it showed there.
"""
import os
import re
import sys
import time
import unittest

import harness
import test_volutra
from harness import DesktopError, wait_for
from test_volutra import CANVAS_BACKGROUND, MANDELBROT_DIALOG, close_to

LSYSTEM_DIALOG = "L-system curves"
JULIA_PANE = "Julia set"
GRADIENT_EDITOR = "Gradient editor"
GRADIENT_EDITOR_RU = "Редактор градиента"


class ExplorationTest(test_volutra.ProgramTest):
    read_message = test_volutra.MessageBoxTest.read_message
    message_gone = test_volutra.MessageBoxTest.message_gone
    colour_at = test_volutra.MandelbrotTest.colour_at

    def keep_screenshot(self, name, rect=None):
        folder = os.environ.get("E2E_SCREENSHOTS")
        if not folder:
            return
        os.makedirs(folder, exist_ok=True)
        mode = self.desktop.window_manager or "bare"
        path = os.path.join(folder, "%s-%s.png" % (name, mode))
        self.desktop.run(["import", "-display", self.desktop.display, "-window", "root"]
                         + (["-crop", "%dx%d+%d+%d" % (rect[2], rect[3], rect[0], rect[1])] if rect else [])
                         + [path])

    def choose_in_combo(self, window_title, item_name):
        window = self.tree().window(window_title)
        combos = window.find("combo box", showing=True)
        self.assertEqual(len(combos), 1, "one list in %r" % window_title)
        self.desktop.click_node(combos[0])

        def item_shown(tree):
            for listing in [node for node in tree.find("list", showing=True) if node.parent.role == "combo box"]:
                for item in listing.find("list item", item_name):
                    x, y, width, height = listing.extents
                    ix, iy, iwidth, iheight = item.extents
                    if y <= iy + iheight // 2 < y + height:
                        return (x + min(width, iwidth) // 2, iy + iheight // 2)
            return None

        self.desktop.click(*self.desktop.wait_tree(item_shown, "the list to offer %r" % item_name))
        self.desktop.wait_tree(lambda tree: tree.window(window_title).find("combo box", showing=True)[0].name
                               == item_name, "the list to show %r" % item_name)

    def ink(self, canvas):
        shot = self.desktop.screenshot(canvas.rect())
        return sum(1 for _, _, colour in shot.pixels() if not close_to(colour, CANVAS_BACKGROUND, 24))

    def set_colour_count(self, count):
        self.pick_figure(test_volutra.MANDELBROT)
        self.choose_menu("Opti0n", "Mandelbrot")
        dialog, _ = self.wait_window(MANDELBROT_DIALOG)
        self.desktop.click_node(self.text_box_beside(dialog, "z00m..."))
        self.desktop.type_text("2")
        self.desktop.click_node(self.text_box_beside(dialog, "Count Colors..."))
        self.desktop.type_text(str(count))
        self.desktop.wait_tree(lambda tree: self.text_box_beside(tree.window(MANDELBROT_DIALOG), "Count Colors...").text
                               == str(count), "the count box to read %d" % count)
        self.click_in_window(MANDELBROT_DIALOG, "push button", "OK")
        self.wait_window_gone(MANDELBROT_DIALOG)
        self.wait_main_enabled()

    def draw_formula(self, item, canvas):
        self.choose_menu("Opti0n", "Formula", item)
        wait_for(lambda: not close_to(self.colour_at(canvas, 636, 300), CANVAS_BACKGROUND, 8),
                 "the rightmost column of the picture to be painted", timeout=60)
        self.wait_main_enabled()

    def settled_canvas(self, canvas):
        """The canvas's pixels once two screenshots a moment apart are the same."""
        shots = [list(self.desktop.screenshot(canvas.rect()).pixels())]

        def settled():
            time.sleep(0.3)
            shots.append(list(self.desktop.screenshot(canvas.rect()).pixels()))
            return shots[-1] == shots[-2]

        wait_for(settled, "the canvas to settle", timeout=30)
        return shots[-1]

    def status_label(self, pattern, tree=None):
        labels = [node.name for node in self.main_window(tree).find("label", showing=True)
                  if node.name and re.match(pattern, node.name)]
        return labels[0] if labels else None

    def test_lsystem_presets_and_a_refused_axiom(self):
        canvas = self.canvas()
        self.choose_menu("Opti0n", "L-system curves...")
        self.wait_window(LSYSTEM_DIALOG)
        for preset in ("Heighway dragon", "Sierpiński triangle", "Gosper curve (flowsnake)"):
            self.choose_in_combo(LSYSTEM_DIALOG, preset)
            before = list(self.desktop.screenshot(canvas.rect()).pixels())
            self.click_in_window(LSYSTEM_DIALOG, "push button", "Draw")
            wait_for(lambda: list(self.desktop.screenshot(canvas.rect()).pixels()) != before and self.ink(canvas) > 2000,
                     "the %s to be drawn" % preset, timeout=30)
            self.keep_screenshot("lsystem-" + preset.split()[0].lower().rstrip("ń").replace("ń", "n"))

        # An empty axiom is refused before anything is drawn: the curve stays.
        drawn = list(self.desktop.screenshot(canvas.rect()).pixels())
        window = self.tree().window(LSYSTEM_DIALOG)
        self.desktop.click_node(self.text_box_beside(window, "Axiom"))
        self.desktop.key("ctrl+a", "BackSpace")
        self.click_in_window(LSYSTEM_DIALOG, "push button", "Draw")
        box = self.read_message(LSYSTEM_DIALOG + "...", "The axiom is empty.")
        self.desktop.click_node(box.find("push button", "OK", showing=True)[0])
        self.message_gone(LSYSTEM_DIALOG + "...")
        self.assertEqual(list(self.desktop.screenshot(canvas.rect()).pixels()), drawn, "the canvas keeps the curve")

    def test_burning_ship_then_orbit_while_shift_is_held(self):
        self.set_colour_count(200)
        canvas = self.canvas()
        self.draw_formula("Burning Ship", canvas)
        self.keep_screenshot("burning-ship")
        # The ship's hull, just left of c = -1.75 + 0.03i, is inside; the far corner outside.
        self.draw_formula("Mandelbrot set", canvas)

        # c = -0.12 + 0.75i, in the period-3 bulb: canvas (420 - 0.12 * 200, 280 + 0.75 * 200).
        point = canvas.to_screen(420 - 24, 280 - 150)
        self.desktop.move(*point)
        self.desktop.run(["xdotool", "keydown", "shift"])
        try:
            self.desktop.move(point[0] + 1, point[1])
            text = self.desktop.wait_tree(lambda tree: self.status_label(r"^Orbit: ", tree),
                                          "the status bar to tell the orbit")
            self.assertRegex(text, r"^Orbit: stays for 200 iterations, period 3$")
            self.keep_screenshot("orbit")
            # A wheel notch under the still pointer doubles the view about it: the orbit shown
            # is traced again on the new view, as a fresh Shift press there draws it.
            self.desktop.click(point[0] + 1, point[1], button=4)
            self.desktop.wait_tree(lambda tree: self.status_label(r"^Magnification: 2×$", tree),
                                   "the status bar to tell a magnification of 2", timeout=60)
            self.wait_main_enabled()
            after_wheel = self.settled_canvas(canvas)
            self.keep_screenshot("orbit-after-wheel")
        finally:
            self.desktop.run(["xdotool", "keyup", "shift"])
        self.desktop.wait_tree(lambda tree: self.status_label(r"^Orbit: ", tree) is None,
                               "the orbit to go when Shift is released")
        self.desktop.run(["xdotool", "keydown", "shift"])
        try:
            self.desktop.move(point[0], point[1])
            self.desktop.move(point[0] + 1, point[1])
            self.desktop.wait_tree(lambda tree: self.status_label(r"^Orbit: ", tree), "the orbit again")
            self.assertEqual(self.settled_canvas(canvas), after_wheel,
                             "the orbit after the wheel is the one a Shift press there draws")
        finally:
            self.desktop.run(["xdotool", "keyup", "shift"])
        self.desktop.wait_tree(lambda tree: self.status_label(r"^Orbit: ", tree) is None,
                               "the orbit to go when Shift is released")

        # Outside the set the orbit escapes: c = 1 escapes at the third step.
        self.desktop.move(*canvas.to_screen(620, 280))
        self.desktop.run(["xdotool", "keydown", "shift"])
        try:
            self.desktop.move(*canvas.to_screen(620, 281))
            text = self.desktop.wait_tree(lambda tree: self.status_label(r"^Orbit: ", tree),
                                          "the status bar to tell the orbit")
            self.assertRegex(text, r"^Orbit: escapes at iteration \d+$")
        finally:
            self.desktop.run(["xdotool", "keyup", "shift"])

    def test_julia_pane_follows_the_pointer_and_its_set_is_drawn(self):
        self.set_colour_count(200)
        canvas = self.canvas()
        self.draw_formula("Mandelbrot set", canvas)
        self.choose_menu("Opti0n", "Julia pane")
        self.wait_window(JULIA_PANE)
        if self.desktop.window_manager:
            # Beside the main window, or below its title bar where the screen has no room beside.
            main_id = self.desktop.x_windows(harness.MAIN_TITLE)[0]
            main_x, main_y, main_width, _ = self.desktop.x_geometry(main_id)
            main_frame_x, main_frame_y, main_frame_width, _ = self.desktop.x_frame(main_id)
            pane_x, pane_y, pane_width, _ = self.desktop.x_frame(self.desktop.x_windows(JULIA_PANE)[0])
            beside = pane_x >= main_frame_x + main_frame_width or pane_x + pane_width <= main_frame_x
            self.assertTrue(beside or pane_y >= main_y, "the pane at %d,%d covers the main window's title bar (%d to %d)"
                            % (pane_x, pane_y, main_frame_y, main_y))
        # Each move's c, in the status bar and in the pane: the pane shows the one under the pointer.
        for u, v in ((300, 180), (350, 140), (395, 130), (470, 300)):
            self.desktop.move(*canvas.to_screen(u, v))
            point = self.desktop.wait_tree(lambda tree: self.status_label(r"^Point: ", tree), "the point readout")
            numbers = [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", point.replace("−", "-"))]

            def pane_shows(tree):
                pane = tree.window(JULIA_PANE)
                labels = [node.name for node in pane.find("label", showing=True) if node.name.startswith("c = ")] if pane else []
                if not labels:
                    return None
                shown = [float(n) for n in re.findall(r"\d+(?:\.\d+)?(?:e-?\d+)?", labels[0])]
                signs = [-1 if s in "−-" else 1 for s in re.findall(r"(?:^c = |\s)([−+-]?)", labels[0])]
                return labels[0] if len(shown) == 2 and all(
                    abs(abs(a) - abs(b)) < 2e-2 for a, b in zip(shown, numbers[:2])) else None

            self.desktop.wait_tree(pane_shows, "the pane to show the Julia set of %s" % point)
        self.keep_screenshot("julia-pane")

        # The command draws the Julia set of the last clicked point on the canvas: click, then draw.
        self.desktop.click(*canvas.to_screen(395, 130))
        self.desktop.wait_tree(lambda tree: self.readout_text("x2", tree), "the zoom to x2", timeout=60)
        self.wait_main_enabled()
        self.draw_formula("Julia set of the last clicked point", canvas)
        self.keep_screenshot("julia-drawn")

    def test_gradient_editor_recolours_and_stays_above(self):
        self.set_colour_count(300)
        canvas = self.canvas()
        self.draw_formula("Mandelbrot set", canvas)
        designed = list(self.desktop.screenshot(canvas.rect()).pixels())
        self.choose_menu("File", "Colour", "Edit gradient...")
        self.wait_window(GRADIENT_EDITOR)
        # Apply recolours the picture with the gradient the editor opened on, without a render.
        self.click_in_window(GRADIENT_EDITOR, "push button", "Apply")
        wait_for(lambda: list(self.desktop.screenshot(canvas.rect()).pixels()) != designed,
                 "the picture to be recoloured")
        self.keep_screenshot("gradient-editor")
        if self.desktop.window_manager:
            # A click on the main window's title bar makes it active; the editor stays above it.
            editor_id = self.desktop.x_windows(GRADIENT_EDITOR)[0]
            main_id = self.desktop.x_windows(harness.MAIN_TITLE)[0]
            x, y, width, _ = self.desktop.x_geometry(main_id)
            frame_x, frame_y, _, _ = self.desktop.x_frame(main_id)
            self.desktop.click(x + width // 3, (frame_y + y) // 2)
            wait_for(lambda: self.desktop.x_active() == main_id, "the main window to be active")
            stacking = self.desktop.x_stacking()
            self.assertGreater(stacking.index(editor_id), stacking.index(main_id),
                               "the editor stays above the main window: %s" % stacking)
        self.click_in_window(GRADIENT_EDITOR, "push button", "Close")
        self.wait_window_gone(GRADIENT_EDITOR)

        # Closed in English, it opens again in Russian, wider for the longer captions, and
        # still wholly on the screen.
        self.choose_menu("Opti0n", "Language", "Русский")
        self.choose_menu("Файл", "Цвет", "Изменить градиент...")
        _, geometry = self.wait_window(GRADIENT_EDITOR_RU)
        screen_width = int(harness.SCREEN.split("x")[0])

        def frame_right():
            editor_id = self.desktop.x_windows(GRADIENT_EDITOR_RU)[0]
            x, _, width, _ = self.desktop.x_frame(editor_id) if self.desktop.window_manager \
                else self.desktop.x_geometry(editor_id)
            return x + width

        try:
            wait_for(lambda: frame_right() <= screen_width, "the editor to fit on the screen")
        except DesktopError:
            self.fail("the editor reaches to x=%d on a screen %d wide" % (frame_right(), screen_width))
        self.keep_screenshot("gradient-editor-russian")

    def test_location_named_on_the_command_line(self):
        # A file that is no location: the window opens and says why, as for a file dropped on it.
        garbage = os.path.join(self.desktop.workdir, "garbage.volutra")
        with open(garbage, "wb") as out:
            out.write(b"\x00\xffnot a location\n")
        self.desktop.restart_program([garbage])
        box = self.desktop.wait_tree(lambda tree: next(
            (node for node in tree.windows() if node.role in ("alert", "dialog") and node.showing
             and node.name == "Volutra's curves..."), None), "the message box about the file")
        texts = " ".join(node.name or "" for node in box.descendants() if node.role == "label")
        self.assertIn("garbage.volutra was not opened", texts)
        self.desktop.key("Return")
        self.wait_main_enabled()
        canvas = self.canvas()
        self.assertEqual(self.ink(canvas), 0, "the canvas stays empty")

        # A good one is drawn at once.
        place = os.path.join(self.desktop.workdir, "place.volutra")
        with open(place, "w") as out:
            out.write("volutra-location 1\nscale 0.01\ncentre -0.75 0.1\ncount 200\n")
        self.desktop.restart_program([place])
        canvas = self.canvas()
        # The picture covers most of the canvas, in colours away from its background.
        wait_for(lambda: self.ink(canvas) > canvas.width * canvas.height // 2, "the location drawn", timeout=60)
        self.keep_screenshot("location-from-command-line")

    def readout_text(self, text, tree):
        return any(node.text == text for node in self.main_window(tree).find("text", showing=True))


if __name__ == "__main__":
    unittest.main()
