"""Prints the accessibility tree of one running application as JSON.

Run by the harness in its own short-lived process, so that a program that stops
answering can only cost the probe's timeout, never hang a test.
Usage: /usr/bin/python3 atspi_probe.py APP_NAME
"""
import json
import sys

import pyatspi

STATES = {
    "showing": pyatspi.STATE_SHOWING,
    "visible": pyatspi.STATE_VISIBLE,
    "enabled": pyatspi.STATE_ENABLED,
    "sensitive": pyatspi.STATE_SENSITIVE,
    "focused": pyatspi.STATE_FOCUSED,
    "checked": pyatspi.STATE_CHECKED,
    "active": pyatspi.STATE_ACTIVE,
}


def node(acc, depth):
    entry = {"role": acc.getRoleName(), "name": acc.name or "", "description": acc.description or "",
             "depth": depth}
    try:
        extents = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        entry["extents"] = [extents.x, extents.y, extents.width, extents.height]
    except NotImplementedError:
        entry["extents"] = None
    try:
        entry["text"] = acc.queryText().getText(0, -1)
    except NotImplementedError:
        entry["text"] = None
    states = acc.getState()
    entry["states"] = [name for name, state in STATES.items() if states.contains(state)]
    return entry


def walk(acc, depth, out):
    out.append(node(acc, depth))
    for index in range(acc.childCount):
        child = acc.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    wanted = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    # The newest first: a program started again on the same desktop comes after the one it replaced.
    for index in reversed(range(desktop.childCount)):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == wanted:
            walk(app, 0, out)
            break
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
