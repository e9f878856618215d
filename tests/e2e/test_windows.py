"""End-to-end: the secondary windows among the others, as a window manager stacks and focuses them.

Run: /usr/bin/python3 test_windows.py --program build/volutra [TestCase[.test]]
StackingTest always runs under openbox: while an options dialog or the Help window is
open the main window is disabled, and clicks on it must not bury the dialog. The
keyboard cases run on the bare X server or under openbox, as E2E_WINDOW_MANAGER says:
the focus comes back to the dialog after its message box and its colour chooser, and
Enter presses the focused button in every window.
"""
import re
import subprocess
import unittest

import harness
from harness import DesktopError, wait_for
from test_volutra import KOCH, KOCH_DIALOG, MANDELBROT, MANDELBROT_DIALOG, ProgramTest, close_to

HILBERT = "Кривая Гильберта"
HILBERT_DIALOG = "Option's curve Hilbert"
HELP = "Help"
# The designed backgrounds as the screen shows them (0x00BBGGRR 0x00F0A653, 0x00400000).
DIALOG_BLUE = (0x53, 0xA6, 0xF0)
HELP_BLUE = (0x00, 0x00, 0x40)
# openbox's title font on a fresh system (its rc.xml: sans, 8 points, bold) and what its
# title bar (layout NLIMC) holds beside the title: the window icon and three buttons of
# 16 pixels with their padding. A box 148 pixels wide shows "Volutra's curve" as "Vo... e".
TITLE_FONT = "DejaVu-Sans-Bold"
TITLE_POINTS = 8
TITLE_BAR_ROOM = 5 * 16


def title_width(title):
    """Pixels that title takes in openbox's title font at 96 dots per inch, measured by ImageMagick."""
    result = subprocess.run(["convert", "-density", "96", "-font", TITLE_FONT, "-pointsize", str(TITLE_POINTS),
                             "label:" + title, "-trim", "-format", "%w", "info:"],
                            capture_output=True, text=True, timeout=15, check=True)
    return int(result.stdout)


class WindowsTest(ProgramTest):
    """Steps shared by the cases: the secondary windows, their message boxes and the keyboard focus."""

    def open_dialog(self, figure, menu_item, title):
        self.pick_figure(figure)
        self.choose_menu("Opti0n", menu_item)
        return self.wait_window(title)

    def open_help(self):
        top = self.main_window().find("menu item", HELP, showing=True)
        self.assertEqual(len(top), 1, "the Help command in the menu bar")
        self.desktop.click_node(top[0])
        return self.wait_window(HELP)

    def message_box(self, title):
        """Waits for the message box titled title; returns its node."""
        return self.desktop.wait_tree(lambda tree: next((node for node in tree.windows()
                                                         if node.role in ("alert", "dialog") and node.name == title
                                                         and node.showing), None),
                                      "a message box titled %r" % title)

    def message_gone(self, title):
        self.desktop.wait_tree(lambda tree: not any(node.role in ("alert", "dialog") and node.name == title
                                                    and node.showing for node in tree.windows()),
                               "the message box %r to close" % title)

    def focused(self, window_title, tree=None):
        """The control of a window that has the keyboard focus, or None."""
        window = (tree or self.tree()).window(window_title)
        if window is None:
            return None
        found = [node for node in window.descendants() if "focused" in node.states]
        return found[0] if len(found) == 1 else None

    def wait_focus(self, window_title, role, name=None, label=None):
        """Waits until the control with this role (and name, or the text box beside label) has the focus."""
        def focus_there(tree):
            node = self.focused(window_title, tree)
            if node is None or node.role != role or "active" not in tree.window(window_title).states:
                return None
            if name is not None and node.name != name:
                return None
            if label is not None and node.extents != self.text_box_beside(tree.window(window_title), label).extents:
                return None
            return node

        return self.desktop.wait_tree(focus_there, "the focus on the %s %r in the active window %r"
                                      % (role, name if name is not None else label, window_title))

    def wait_text(self, window_title, label, text):
        self.desktop.wait_tree(lambda tree: self.text_box_beside(tree.window(window_title), label).text == text,
                               "the box beside %r in %r to read %r" % (label, window_title, text))


class KeyboardTest(WindowsTest):
    """Enter presses the focused button; after a box or chooser the dialog has the keyboard again."""

    def test_koch_order_box_takes_keys_after_level_zero(self):
        dialog, _ = self.open_dialog(KOCH, "Koh", KOCH_DIALOG)
        # The order box has the focus when the dialog first shows; OK with it empty is refused.
        self.wait_focus(KOCH_DIALOG, "text", label="Order curve Koha")
        self.click_in_window(KOCH_DIALOG, "push button", "OK")
        self.message_box("Option's curve Koha")
        self.desktop.key("Return")
        self.message_gone("Option's curve Koha")
        # The dialog is active again with the focus in the order box: typing goes there.
        self.wait_focus(KOCH_DIALOG, "text", label="Order curve Koha")
        self.desktop.type_text("7")
        self.wait_text(KOCH_DIALOG, "Order curve Koha", "7")
        # Tab leads through the colour buttons to OK; Enter presses it.
        self.desktop.key("Tab", "Tab", "Tab")
        self.wait_focus(KOCH_DIALOG, "push button", "OK")
        self.desktop.key("Return")
        self.wait_window_gone(KOCH_DIALOG)
        self.wait_main_enabled()

    def test_colour_chooser_gives_the_keyboard_back(self):
        self.open_dialog(KOCH, "Koh", KOCH_DIALOG)
        self.click_in_window(KOCH_DIALOG, "push button", "Background")
        chooser = self.desktop.wait_tree(lambda tree: next((node for node in tree.windows()
                                                            if node.role == "dialog" and node.showing
                                                            and node.name != KOCH_DIALOG), None),
                                         "the colour chooser")
        self.desktop.key("Escape")
        self.desktop.wait_tree(lambda tree: not any(node.name == chooser.name and node.showing
                                                    for node in tree.windows()), "the colour chooser to close")
        # Back in the dialog, on the button that opened the chooser: Enter opens it again.
        self.wait_focus(KOCH_DIALOG, "push button", "Background")
        self.desktop.key("Return")
        self.desktop.wait_tree(lambda tree: any(node.name == chooser.name and node.showing for node in tree.windows()),
                               "Enter on Background to open the colour chooser again")
        self.desktop.key("Escape")
        self.wait_focus(KOCH_DIALOG, "push button", "Background")

    def test_file_chooser_gives_the_keyboard_back(self):
        # A click gives the main window the keyboard (on a bare X server nothing else does);
        # each chooser closed with Esc leaves it there: its shortcut opens the next one.
        canvas = self.canvas()
        self.desktop.click(*canvas.to_screen(100, 600))
        for _ in range(2):
            self.desktop.key("ctrl+s")
            self.wait_window("Save picture")
            self.desktop.key("Escape")
            self.wait_window_gone("Save picture")

    def test_mandelbrot_ok_by_enter_refused_then_accepted(self):
        self.open_dialog(MANDELBROT, "Mandelbrot", MANDELBROT_DIALOG)
        # OK has the focus when the dialog first shows; Enter presses it, and an empty count is refused.
        self.wait_focus(MANDELBROT_DIALOG, "push button", "OK")
        self.desktop.key("Return")
        self.message_box("Option's Mandelbrot")
        self.desktop.key("Return")
        self.message_gone("Option's Mandelbrot")
        # The focus is where it was; the keyboard order leads on to the count.
        self.wait_focus(MANDELBROT_DIALOG, "push button", "OK")
        self.desktop.key("Tab")
        self.wait_focus(MANDELBROT_DIALOG, "text", label="Count Colors...")
        self.desktop.type_text("50")
        self.wait_text(MANDELBROT_DIALOG, "Count Colors...", "50")
        self.desktop.key("shift+Tab")
        self.wait_focus(MANDELBROT_DIALOG, "push button", "OK")
        self.desktop.key("Return")
        self.wait_window_gone(MANDELBROT_DIALOG)
        self.wait_main_enabled()

    def test_enter_on_draw_and_on_the_help_window_ok(self):
        # Draw has the focus at start; Enter presses it, and with no figure it asks for one.
        # Without a window manager no window is active until the user clicks one: a click
        # on the bare background below the logo.
        if not self.desktop.window_manager:
            x, y, width, height = self.main_window().extents
            self.desktop.click(x + width - 20, y + height - 20)
        self.wait_focus(harness.MAIN_TITLE, "push button", "_Draw")
        self.desktop.key("Return")
        self.message_box("Volutra's curve")
        self.desktop.key("Return")
        self.message_gone("Volutra's curve")
        self.wait_focus(harness.MAIN_TITLE, "push button", "_Draw")

        self.open_help()
        self.wait_focus(HELP, "push button", "OK")
        self.desktop.key("Return")
        self.wait_window_gone(HELP)
        self.wait_main_enabled()


class StackingTest(WindowsTest):
    """Under openbox, each secondary window stays above the disabled main window whatever the user clicks."""

    WINDOW_MANAGER = "openbox"

    def assert_above_main(self, title, background):
        """The window is stacked above the main window, shown on the screen and active."""
        window_id = wait_for(lambda: self.desktop.x_windows(title), "X window %r" % title)[0]
        main_id = self.desktop.x_windows(harness.MAIN_TITLE)[0]

        def on_top():
            stacking = self.desktop.x_stacking()
            if stacking.index(window_id) < stacking.index(main_id):
                raise DesktopError("%r is stacked below the main window: %s" % (title, stacking))
            if self.desktop.x_active() != window_id:
                raise DesktopError("the active window is %s, not %r" % (self.desktop.x_active(), title))
            # The screen shows it: its bare background at the bottom left corner of its client area.
            x, y, width, height = self.desktop.x_geometry(window_id)
            colour = self.desktop.screenshot((x + 2, y + height - 3, 1, 1)).pixel(x + 2, y + height - 3)
            if not close_to(colour, background, 8):
                raise DesktopError("the screen shows %r where %r should be" % (colour, title))
            return True

        wait_for(on_top, "%r above the main window and active" % title)

    def click_main_window(self):
        """Clicks the disabled main window: its canvas away from the dialogs, then its title bar."""
        canvas = self.canvas()
        self.desktop.click(*canvas.to_screen(100, 600))
        main_id = self.desktop.x_windows(harness.MAIN_TITLE)[0]
        x, y, width, _ = self.desktop.x_geometry(main_id)
        frame_x, frame_y, _, _ = self.desktop.x_frame(main_id)
        self.assertLess(frame_y, y, "the window manager gives the main window a title bar")
        self.desktop.click(x + width - 150, (frame_y + y) // 2)

    def test_dialogs_stay_above_the_main_window(self):
        for figure, item, title, close in ((KOCH, "Koh", KOCH_DIALOG, "Cancel"),
                                           (HILBERT, "Hilbert", HILBERT_DIALOG, "Cancel"),
                                           (MANDELBROT, "Mandelbrot", MANDELBROT_DIALOG, None)):
            with self.subTest(title):
                self.open_dialog(figure, item, title)
                self.assert_above_main(title, DIALOG_BLUE)
                self.click_main_window()
                self.assert_above_main(title, DIALOG_BLUE)
                if close:
                    self.click_in_window(title, "push button", close)
                else:
                    self.desktop.click_node(self.text_box_beside(self.tree().window(title), "Count Colors..."))
                    self.desktop.type_text("5")
                    self.click_in_window(title, "push button", "OK")
                self.wait_window_gone(title)
                self.wait_main_enabled()

        self.open_help()
        self.assert_above_main(HELP, HELP_BLUE)
        self.click_main_window()
        self.assert_above_main(HELP, HELP_BLUE)
        self.click_in_window(HELP, "push button", "OK")
        self.wait_window_gone(HELP)
        self.wait_main_enabled()

    def test_message_boxes_show_their_whole_title(self):
        # A box of the main window and one of a dialog, each above its own window.
        self.desktop.click_node(self.main_control("push button", "_Draw"))
        self.assert_title_fits("Volutra's curve")
        self.desktop.key("Return")
        self.message_gone("Volutra's curve")

        self.open_dialog(HILBERT, "Hilbert", HILBERT_DIALOG)
        self.click_in_window(HILBERT_DIALOG, "push button", "OK")
        self.assert_title_fits("Option's curve Hilbert...")
        self.click_main_window()
        box_id = self.desktop.x_windows("Option's curve Hilbert...")[0]
        stacking = self.desktop.x_stacking()
        self.assertGreater(stacking.index(box_id), stacking.index(self.desktop.x_windows(HILBERT_DIALOG)[0]),
                           "the message box stays above its dialog")
        self.desktop.key("Return")
        self.message_gone("Option's curve Hilbert...")
        self.assert_above_main(HILBERT_DIALOG, DIALOG_BLUE)

    def assert_title_fits(self, title):
        self.message_box(title)
        box_id = wait_for(lambda: self.desktop.x_windows(title), "X window %r" % title)[0]
        _, _, width, _ = self.desktop.x_frame(box_id)
        needed = title_width(title) + TITLE_BAR_ROOM
        self.assertGreaterEqual(width, needed, "the box %r is %d pixels wide, its title bar needs %d"
                                % (title, width, needed))


if __name__ == "__main__":
    unittest.main()
