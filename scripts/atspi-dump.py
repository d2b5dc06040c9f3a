#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the accessible tree of a running program as a screen reader sees
it through AT-SPI: one line per object, its role and its name, indented by
depth.

Usage: atspi-dump.py [APPLICATION-NAME [MAX-DEPTH]]   (default: Tallyleaf 12)

It needs an AT-SPI bus and a program that joined it. On Debian, with the
packages at-spi2-core and python3-pyatspi and without a desktop session:

    xvfb-run -a dbus-run-session -- sh -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately &
        sleep 1
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb build/src/tallyleaf &
        sleep 3
        scripts/atspi-dump.py'
"""
import sys

import pyatspi


def dump(node, depth, max_depth):
    try:
        role = node.getRoleName()
        name = node.name
        count = node.childCount
    except Exception as error:  # the object went away during the walk
        print("  " * depth + f"<gone: {error}>")
        return
    print("  " * depth + f"[{role}] {name!r}")
    if depth >= max_depth:
        return
    for i in range(count):
        child = node.getChildAtIndex(i)
        if child is not None:
            dump(child, depth + 1, max_depth)


def main():
    app_name = sys.argv[1] if len(sys.argv) > 1 else "Tallyleaf"
    max_depth = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [app for app in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)) if app is not None]
    found = [app for app in apps if app.name.lower() == app_name.lower()]
    if not found:
        print(f"no application named {app_name!r} on the bus; there are: {[app.name for app in apps]}",
              file=sys.stderr)
        return 1
    for app in found:
        dump(app, 0, max_depth)
    return 0


if __name__ == "__main__":
    sys.exit(main())
