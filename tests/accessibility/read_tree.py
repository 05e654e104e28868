#!/usr/bin/python3
"""Reads what a screen reader finds in one window of a running program, through at-spi.

Usage: read_tree.py PID WINDOW_NAME OUTPUT [listen]
Without "listen": writes to OUTPUT one line per control that can take the keyboard focus and is
shown, combo boxes included ("control<TAB>role<TAB>name"), one line per row of every table
("row<TAB>cell | cell ..."), and "end" last; "error<TAB>text" when the window is not found.
With "listen": writes "ready" once it listens, then a line "focus<TAB>role<TAB>name" for every
control of the program that gains the focus, as a screen reader hears of it, until it is ended.
"""
import sys
import time

import pyatspi

FOCUSABLE = (pyatspi.STATE_FOCUSABLE, pyatspi.STATE_SHOWING, pyatspi.STATE_VISIBLE)


def find_window(pid, name, limit_s=20):
    end = time.monotonic() + limit_s
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is None or app.get_process_id() != pid:
                    continue
                for window in app:
                    if window is not None and window.name == name:
                        return window
            except Exception:  # an application that went away while we looked
                continue
        time.sleep(0.2)
    return None


def shown_control(node):
    states = node.getState()
    if node.getRole() == pyatspi.ROLE_COMBO_BOX:  # GTK leaves out its focusable state
        return states.contains(pyatspi.STATE_SHOWING)
    return all(states.contains(s) for s in FOCUSABLE)


def walk(node, out, depth=0):
    if node is None or depth > 40:
        return
    if shown_control(node):
        out.append(f"control\t{node.getRoleName()}\t{node.name}")
    if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
        table = node.queryTable()
        for row in range(table.nRows):
            cells = [table.getAccessibleAt(row, column).name for column in range(table.nColumns)]
            out.append("row\t" + " | ".join(cells))
        return  # the cells are read above
    for child in node:
        walk(child, out, depth + 1)


def listen(pid, output):
    out = open(output, "w", encoding="utf-8")

    def on_focus(event):
        try:
            if event.detail1 != 1 or event.source.get_process_id() != pid:
                return
            out.write(f"focus\t{event.source.getRoleName()}\t{event.source.name}\n")
            out.flush()
        except Exception:  # a control that went away
            pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    out.write("ready\n")
    out.flush()
    pyatspi.Registry.start()


def main():
    pid, name, output = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    window = find_window(pid, name)
    if window is not None and sys.argv[4:] == ["listen"]:
        listen(pid, output)
        return
    lines = [f"error\tno window {name!r} of process {pid}"] if window is None else []
    if window is not None:
        walk(window, lines)
    lines.append("end")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
