"""A private desktop for end-to-end tests of the program.

Each Desktop starts its own X server (Xvfb), session D-Bus, accessibility bus and
one copy of the program, and drives it as a person would: real pointer moves,
clicks and key presses through XTEST (xdotool). What the person sees is read back
from screenshots of the screen (ImageMagick's import) and from the accessibility
tree that Qt publishes over AT-SPI (read by atspi_probe.py in a short-lived
process of its own).

With a window manager (openbox) the desktop is the one a user has: frames, stacking,
focus given and taken by the manager. Desktop(window_manager="openbox") asks for it;
without that argument the environment variable E2E_WINDOW_MANAGER decides ("openbox"
or "none", the default), so that CTest can run the same cases both ways. The X
displays tried are E2E_DISPLAYS ("70-79" by default, "FIRST-LAST").

Everything is bounded: every wait polls with a deadline, every command has a
timeout, and all the processes share one process group that stop() ends as a
whole. A guard process in that group ends the group too if the test process
itself dies without cleaning up.
"""
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "atspi_probe.py")
# pyatspi is a Debian package: it lives in the system interpreter only.
SYSTEM_PYTHON = "/usr/bin/python3"
WINDOW_MANAGERS = ("none", "openbox")


def _displays():
    text = os.environ.get("E2E_DISPLAYS", "70-79")
    match = re.fullmatch(r"\s*(\d+)\s*(?:-\s*(\d+))?\s*", text)
    if match is None:
        raise ValueError("E2E_DISPLAYS is %r, not FIRST-LAST (for example 70-79)" % text)
    first = int(match.group(1))
    last = int(match.group(2) or first)
    if last < first:
        raise ValueError("E2E_DISPLAYS is %r: the last display comes before the first" % text)
    return range(first, last + 1)


DISPLAYS = _displays()
SCREEN = "1280x1024x24"
APP_NAME = "volutra"
MAIN_TITLE = "Volutra's curves..."

# Waits for the X server, the buses and the program's first window.
START_TIMEOUT = 20
# Waits for what one user action should show.
ACTION_TIMEOUT = 15
COMMAND_TIMEOUT = 15
# Two presses of one button at most this far apart in time and place make a double-click
# (Qt's defaults: 400 ms, 5 pixels).
DOUBLE_CLICK_SECONDS = 0.5
DOUBLE_CLICK_DISTANCE = 5

# Runs in the process group's first member. It waits until the harness closes its
# standard input (stop(), or the harness process died) and then ends the group.
_GUARD = r"""
import os, signal, sys, time
signal.signal(signal.SIGTERM, signal.SIG_IGN)
signal.signal(signal.SIGINT, signal.SIG_IGN)
sys.stdin.buffer.read()
group = os.getpgrp()

def others():
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            found.append(int(entry))
    return found

os.killpg(group, signal.SIGTERM)
deadline = time.monotonic() + 3
while others() and time.monotonic() < deadline:
    time.sleep(0.05)
os.killpg(group, signal.SIGKILL)
"""


class DesktopError(AssertionError):
    """A step of the desktop could not be done; the message says what was seen."""


def wait_for(condition, what, timeout=ACTION_TIMEOUT, interval=0.1):
    """Polls condition() until it returns a true value, which is returned.

    A failed assertion or lookup inside condition counts as "not yet"; the last
    one is reported when the deadline passes.
    """
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last = value
        except (AssertionError, LookupError) as error:  # DesktopError is an AssertionError
            last = error
        if time.monotonic() >= deadline:
            raise DesktopError("timed out after %gs waiting for %s (last seen: %r)" % (timeout, what, last))
        time.sleep(interval)


class Node:
    """One accessible object as the probe saw it."""

    def __init__(self, data, parent):
        self.role = data["role"]
        self.name = data["name"]
        self.description = data.get("description", "")
        self.text = data["text"]
        self.extents = tuple(data["extents"]) if data["extents"] else None
        self.states = frozenset(data["states"])
        self.parent = parent
        self.children = []

    @property
    def showing(self):
        return "showing" in self.states and bool(self.extents) and self.extents[2] > 0 and self.extents[3] > 0

    @property
    def enabled(self):
        return "enabled" in self.states

    @property
    def checked(self):
        return "checked" in self.states

    def centre(self):
        x, y, width, height = self.extents
        return x + width // 2, y + height // 2

    def window(self):
        node = self
        while node.parent is not None and node.parent.role != "application":
            node = node.parent
        return node

    def descendants(self):
        for child in self.children:
            yield child
            yield from child.descendants()

    def find(self, role=None, name=None, showing=None):
        return [node for node in self.descendants()
                if (role is None or node.role == role)
                and (name is None or node.name == name)
                and (showing is None or node.showing == showing)]

    def __repr__(self):
        return "<%s %r text=%r at %s %s>" % (self.role, self.name, self.text, self.extents, sorted(self.states))


class Tree:
    """The program's accessibility tree at one moment."""

    def __init__(self, entries):
        self.root = None
        stack = []
        for data in entries:
            while stack and stack[-1][0] >= data["depth"]:
                stack.pop()
            parent = stack[-1][1] if stack else None
            node = Node(data, parent)
            if parent is None:
                self.root = node
            else:
                parent.children.append(node)
            stack.append((data["depth"], node))

    def windows(self):
        return self.root.children if self.root else []

    def window(self, name):
        """The one shown top-level window with this title, or None."""
        found = [node for node in self.windows() if node.name == name and node.showing]
        return found[0] if len(found) == 1 else None

    def find(self, role=None, name=None, showing=None):
        return self.root.find(role, name, showing) if self.root else []

    def one(self, role=None, name=None, showing=True):
        found = self.find(role, name, showing)
        if len(found) != 1:
            raise DesktopError("expected one %s %r, found %d: %r" % (role, name, len(found), found))
        return found[0]


class Image:
    """An RGB screenshot of a rectangle of the screen, addressed in screen pixels."""

    def __init__(self, left, top, width, height, rgb):
        self.left, self.top, self.width, self.height = left, top, width, height
        self._rgb = rgb

    def pixel(self, x, y):
        x, y = int(x) - self.left, int(y) - self.top
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside the screenshot" % (x + self.left, y + self.top))
        offset = 3 * (y * self.width + x)
        return tuple(self._rgb[offset:offset + 3])

    def pixels(self):
        """(x, y, rgb) for every pixel, in screen pixels."""
        for y in range(self.height):
            row = 3 * y * self.width
            for x in range(self.width):
                offset = row + 3 * x
                yield self.left + x, self.top + y, tuple(self._rgb[offset:offset + 3])


def _read_ppm(data):
    tokens = []
    position = 0
    while len(tokens) < 4:
        match = re.compile(rb"\s*(#[^\n]*\n)*\s*(\S+)").match(data, position)
        if match is None:
            raise DesktopError("screenshot is not a PPM image")
        tokens.append(match.group(2))
        position = match.end()
    if tokens[0] != b"P6" or int(tokens[3]) != 255:
        raise DesktopError("screenshot is not an 8-bit binary PPM image: %r" % tokens)
    width, height = int(tokens[1]), int(tokens[2])
    rgb = data[position + 1:position + 1 + 3 * width * height]
    if len(rgb) != 3 * width * height:
        raise DesktopError("screenshot is cut short")
    return width, height, rgb


class Desktop:
    """An X server, session bus, accessibility bus and the program, started and stopped as one."""

    def __init__(self, program, extra_env=None, window_manager=None):
        self.program = os.path.abspath(program)
        self.extra_env = dict(extra_env or {})
        if window_manager is None:
            window_manager = os.environ.get("E2E_WINDOW_MANAGER") or "none"
        if window_manager not in WINDOW_MANAGERS:
            raise DesktopError("unknown window manager %r (E2E_WINDOW_MANAGER: %s)"
                               % (window_manager, ", ".join(WINDOW_MANAGERS)))
        self.window_manager = None if window_manager == "none" else window_manager
        self.workdir = None
        self.display = None
        self.env = None
        self.process = None
        self._guard = None
        self._children = []
        self._log = None
        self._last_click = None  # (time, button, x, y)

    # ---- start and stop -------------------------------------------------------

    def start(self):
        if not os.access(self.program, os.X_OK):
            raise DesktopError("no program at %s" % self.program)
        missing = [tool for tool in ("Xvfb", "xdotool", "xwininfo", "import", "dbus-daemon", "dbus-send")
                   if shutil.which(tool) is None]
        if self.window_manager:
            missing += [tool for tool in (self.window_manager, "xprop") if shutil.which(tool) is None]
        missing += [path for path in (SYSTEM_PYTHON, "/usr/libexec/at-spi-bus-launcher",
                                      "/usr/lib/python3/dist-packages/pyatspi") if not os.path.exists(path)]
        if missing:
            raise DesktopError("missing for the end-to-end tests: %s (Debian packages xvfb, xdotool, imagemagick, "
                               "dbus, at-spi2-core, python3-pyatspi, x11-utils, openbox)" % ", ".join(missing))
        self.workdir = tempfile.mkdtemp(prefix="volutra-e2e-")
        home = os.path.join(self.workdir, "home")
        runtime = os.path.join(self.workdir, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "LANG": "C.UTF-8",
            # No dconf service: the accessibility bus launcher reads its settings from memory.
            "GSETTINGS_BACKEND": "memory",
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        }
        for name in ("LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.env.update(self.extra_env)
        self._guard = subprocess.Popen([SYSTEM_PYTHON, "-c", _GUARD], stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       process_group=0, env={"PATH": self.env["PATH"]})
        try:
            self._start_x()
            if self.window_manager:
                self._start_window_manager()
            self._start_session_bus()
            self._start_accessibility_bus()
            self._start_program()
        except BaseException:
            self.stop()
            raise

    def _spawn(self, args, **kwargs):
        kwargs.setdefault("stdout", self._logfile())
        kwargs.setdefault("stderr", subprocess.STDOUT)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        child = subprocess.Popen(args, env=self.env, cwd=self.workdir, process_group=self._guard.pid, **kwargs)
        self._children.append(child)
        return child

    def _logfile(self):
        if self._log is None:
            self._log = open(os.path.join(self.workdir, "desktop.log"), "ab")
        return self._log

    def _read_line(self, fd, child, what):
        """Reads one line that child writes to fd, within START_TIMEOUT."""
        deadline = time.monotonic() + START_TIMEOUT
        data = b""
        while not data.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise DesktopError("timed out waiting for %s" % what)
            ready, _, _ = select.select([fd], [], [], min(remaining, 0.2))
            if ready:
                chunk = os.read(fd, 4096)
                if not chunk:
                    break
                data += chunk
            elif child.poll() is not None:
                break
        return data.decode().strip()

    def _start_x(self):
        for number in DISPLAYS:
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            read_end, write_end = os.pipe()
            try:
                server = self._spawn(["Xvfb", ":%d" % number, "-screen", "0", SCREEN, "-nolisten", "tcp",
                                      "-noreset", "-displayfd", str(write_end)], pass_fds=(write_end,))
                os.close(write_end)
                write_end = None
                line = self._read_line(read_end, server, "the X server on :%d" % number)
            finally:
                os.close(read_end)
                if write_end is not None:
                    os.close(write_end)
            if line == str(number):
                self.display = ":%d" % number
                self.env["DISPLAY"] = self.display
                return
            server.kill()
            server.wait(timeout=COMMAND_TIMEOUT)
        raise DesktopError("no free X display among :%d to :%d" % (DISPLAYS[0], DISPLAYS[-1]))

    def _start_window_manager(self):
        # The user's configuration is the private one under HOME: openbox falls back to
        # the system's rc.xml, the configuration a fresh user gets.
        manager = self._spawn([self.window_manager, "--sm-disable"])

        def managing():
            if manager.poll() is not None:
                raise DesktopError("%s ended at start (exit code %s); log:\n%s"
                                   % (self.window_manager, manager.returncode, self.log_tail()))
            return self.window_manager_name() is not None

        wait_for(managing, "the window manager %s to manage the screen" % self.window_manager,
                 timeout=START_TIMEOUT, interval=0.1)

    def window_manager_name(self):
        """The name the running window manager gives itself (EWMH), or None without one."""
        check = self._root_property("_NET_SUPPORTING_WM_CHECK")
        match = re.search(r"window id # (0x[0-9a-f]+)", check)
        if match is None:
            return None
        name = self.run(["xprop", "-id", match.group(1), "_NET_WM_NAME"], check=False).stdout
        match = re.search(r'= "(.*)"', name)
        return match.group(1) if match else None

    def _root_property(self, name):
        return self.run(["xprop", "-root", name], check=False).stdout

    def _start_session_bus(self):
        read_end, write_end = os.pipe()
        try:
            bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end],
                              pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            address = self._read_line(read_end, bus, "the session bus")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        if not address:
            raise DesktopError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_accessibility_bus(self):
        # Asking for the address starts the bus launcher through D-Bus activation, once:
        # the program then finds its accessibility bus already there.
        def bus_address():
            reply = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                              "org.a11y.Bus.GetAddress"], check=False)
            return reply.returncode == 0 and "unix:" in reply.stdout

        wait_for(bus_address, "the accessibility bus", timeout=START_TIMEOUT, interval=0.2)

    def restart_program(self, arguments=()):
        """Ends the program and starts it again on the same desktop with these arguments."""
        if self.program_running():
            self.process.terminate()
            self.process.wait(timeout=10)
        self._start_program(arguments)

    def _start_program(self, arguments=()):
        self.process = self._spawn([self.program, *arguments])
        self.wait_tree(lambda tree: self._main_window_ready(tree), "the main window %r" % MAIN_TITLE,
                       timeout=START_TIMEOUT)

    @staticmethod
    def _main_window_ready(tree):
        # A message box at the start may carry the same title: the main window is the frame.
        windows = [node for node in tree.windows() if node.name == MAIN_TITLE and node.role == "frame" and node.showing]
        return any(node.showing for window in windows for node in window.find("push button"))

    def stop(self):
        """Ends the program, the buses and the X server, whatever state they are in."""
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        if self._guard is not None:
            try:
                self._guard.stdin.close()
                self._guard.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                pass
            try:
                os.killpg(self._guard.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._guard = None
        for child in self._children:
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        self._children = []
        if self._log is not None:
            self._log.close()
            self._log = None

    def cleanup(self):
        if self.workdir and os.path.isdir(self.workdir):
            shutil.rmtree(self.workdir, ignore_errors=True)

    def log_tail(self, size=3000):
        try:
            with open(os.path.join(self.workdir, "desktop.log"), "rb") as log:
                log.seek(0, os.SEEK_END)
                log.seek(max(0, log.tell() - size))
                return log.read().decode(errors="replace")
        except (OSError, TypeError):
            return ""

    # ---- commands -------------------------------------------------------------

    def run(self, args, check=True, timeout=COMMAND_TIMEOUT, text=True):
        result = subprocess.run(args, env=self.env, cwd=self.workdir, capture_output=True, text=text,
                                timeout=timeout, stdin=subprocess.DEVNULL)
        if check and result.returncode != 0:
            raise DesktopError("%s failed (%d): %s" % (args[0], result.returncode, result.stderr))
        return result

    def program_running(self):
        return self.process is not None and self.process.poll() is None

    def check_running(self):
        if not self.program_running():
            raise DesktopError("the program has ended (exit code %s); log:\n%s"
                               % (self.process.returncode if self.process else None, self.log_tail()))

    # ---- what the person sees -------------------------------------------------

    def tree(self):
        self.check_running()
        try:
            result = self.run([SYSTEM_PYTHON, PROBE, APP_NAME], check=False, timeout=10)
        except subprocess.TimeoutExpired:
            raise DesktopError("the accessibility tree did not answer within 10s")
        if result.returncode != 0:
            raise DesktopError("reading the accessibility tree failed: %s" % result.stderr[-1000:])
        return Tree(json.loads(result.stdout or "[]"))

    def wait_tree(self, condition, what, timeout=ACTION_TIMEOUT):
        """Polls the accessibility tree until condition(tree) is true; returns that value."""
        return wait_for(lambda: condition(self.tree()), what, timeout=timeout, interval=0.15)

    def x_windows(self, title):
        """Ids of the shown X windows whose title is exactly title."""
        result = self.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)], check=False)
        return [int(line) for line in result.stdout.split()]

    def x_geometry(self, window_id):
        """(x, y, width, height) of an X window on the screen."""
        # Not xdotool getwindowgeometry: in a window manager's frame it adds the frame's
        # offset twice.
        result = self.run(["xwininfo", "-id", str(window_id)])
        values = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", result.stdout, re.M))
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
                int(values["Height"]))

    def x_stacking(self):
        """The managed X windows from bottom to top, as the window manager stacks them."""
        if not self.window_manager:
            raise DesktopError("stacking order asked for without a window manager")
        listed = self._root_property("_NET_CLIENT_LIST_STACKING")
        return [int(value, 16) for value in re.findall(r"0x[0-9a-f]+", listed.split("#", 1)[-1])]

    def x_active(self):
        """The X window the window manager has made active, or None."""
        if not self.window_manager:
            raise DesktopError("active window asked for without a window manager")
        match = re.search(r"window id # (0x[0-9a-f]+)", self._root_property("_NET_ACTIVE_WINDOW"))
        value = int(match.group(1), 16) if match else 0
        return value or None

    def x_focus(self):
        """The X window that has the keyboard focus (xdotool getwindowfocus)."""
        result = self.run(["xdotool", "getwindowfocus", "-f"], check=False)
        return int(result.stdout.strip()) if result.returncode == 0 and result.stdout.strip() else None

    def x_frame(self, window_id):
        """(x, y, width, height) of a window with the frame the window manager put round it."""
        x, y, width, height = self.x_geometry(window_id)
        if not self.window_manager:
            return x, y, width, height
        extents = self.run(["xprop", "-id", str(window_id), "_NET_FRAME_EXTENTS"], check=False).stdout
        values = [int(value) for value in re.findall(r"\d+", extents.split("=", 1)[-1])] if "=" in extents else []
        if len(values) != 4:
            return x, y, width, height
        left, right, top, bottom = values
        return x - left, y - top, width + left + right, height + top + bottom

    def screenshot(self, rect=None):
        """What the screen shows in rect (x, y, width, height), default the whole screen."""
        args = ["import", "-silent", "-window", "root"]
        if rect is not None:
            x, y, width, height = rect
            args += ["-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage"]
        result = self.run(args + ["-depth", "8", "ppm:-"], text=False)
        width, height, rgb = _read_ppm(result.stdout)
        left, top = (rect[0], rect[1]) if rect is not None else (0, 0)
        return Image(left, top, width, height, rgb)

    def save_screenshot(self, path):
        self.run(["import", "-silent", "-window", "root", path])

    # ---- what the person does ---------------------------------------------------

    def pointer(self):
        result = self.run(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in result.stdout.split())
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        # Not "mousemove --sync": it waits for ever when the pointer is already there.
        self.check_running()
        target = (int(x), int(y))
        self.run(["xdotool", "mousemove", str(target[0]), str(target[1])])
        wait_for(lambda: self.pointer() == target, "the pointer to reach %s" % (target,), interval=0.02)

    def click(self, x, y, button=1):
        """One click. A click of the same button near the last one waits out the double-click
        time first, as a person's separate clicks do; double_click() makes a double-click."""
        self.move(x, y)
        last = self._last_click
        if last is not None and last[1] == button and abs(last[2] - x) <= DOUBLE_CLICK_DISTANCE \
                and abs(last[3] - y) <= DOUBLE_CLICK_DISTANCE:
            time.sleep(max(0.0, last[0] + DOUBLE_CLICK_SECONDS - time.monotonic()))
        self.run(["xdotool", "click", str(button)])
        self._last_click = (time.monotonic(), button, x, y)

    def double_click(self, x, y, button=1):
        self.move(x, y)
        self.run(["xdotool", "click", "--repeat", "2", "--delay", "80", str(button)])
        # Whatever comes next is a separate click.
        self._last_click = (time.monotonic(), button, x, y)

    def click_node(self, node, button=1):
        if not node.showing:
            raise DesktopError("cannot click %r: it is not shown" % node)
        self.click(*node.centre(), button=button)

    def type_text(self, text):
        self.check_running()
        # "--" ends the options, so that a text such as "-1" is typed too.
        self.run(["xdotool", "type", "--delay", "30", "--", text])

    def key(self, *keys):
        self.check_running()
        self.run(["xdotool", "key", "--delay", "30"] + list(keys))


def program_from_argv():
    """Takes --program PATH (or VOLUTRA_PROGRAM) out of sys.argv for unittest."""
    program = os.environ.get("VOLUTRA_PROGRAM")
    if "--program" in sys.argv:
        index = sys.argv.index("--program")
        program = sys.argv[index + 1]
        del sys.argv[index:index + 2]
    return program
