#!/usr/bin/python3
"""Reads our program's accessibility tree as a screen reader does, over at-spi.

Started by the GUI tests with the program's process id. It follows the focus events a reader
follows ("focus:" and the focused state) and answers each line on standard input with one
line of JSON about the object that last took the focus: its role, name and description, and
the texts of the objects that describe it, its selected items (a list's current row), and the
same of the window it sits in. "texts" answers with every text in the showing
window of that object, as a reader's review commands walk it.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

pid = int(sys.argv[1])
focused = {"object": None, "count": 0}


def ours(accessible):
    try:
        return accessible.get_process_id() == pid
    except Exception:
        return False


def on_focus(event):
    if event.type.startswith("object:state-changed") and not event.detail1:
        return
    if ours(event.source):
        focused["object"] = event.source
        focused["count"] += 1


def selected(accessible):
    try:
        selection = accessible.querySelection()
    except NotImplementedError:
        return []
    return [selection.getSelectedChild(i).name for i in range(selection.nSelectedChildren)]


def described(accessible):
    texts = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_DESCRIBED_BY:
            for i in range(relation.getNTargets()):
                texts.append(text_of(relation.getTarget(i)))
    return texts


def text_of(accessible):
    try:
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return accessible.name


def window_of(accessible):
    while accessible is not None and accessible.getRole() not in (
            pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW):
        accessible = accessible.parent
    return accessible


def showing_texts(accessible, found):
    state = accessible.getState()
    if not state.contains(pyatspi.STATE_SHOWING):
        return
    if accessible.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
        found.append(text_of(accessible))
    for child in accessible:
        if child is not None:
            showing_texts(child, found)


def answer(request):
    accessible = focused["object"]
    if accessible is None:
        return {"role": None}
    if request == "texts":
        found = []
        window = window_of(accessible)
        if window is not None:
            showing_texts(window, found)
        return {"texts": found}
    window = window_of(accessible)
    return {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "described_by": described(accessible),
        "selected": selected(accessible),
        "window_role": window.getRoleName() if window is not None else None,
        "window_name": window.name if window is not None else None,
        "window_description": window.description if window is not None else None,
        "window_described_by": described(window) if window is not None else [],
        "count": focused["count"],
    }


def on_request(source, condition):
    line = sys.stdin.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    try:
        reply = answer(line.strip())
    except Exception as error:  # a window that went away while it was read
        reply = {"error": str(error)}
    print(json.dumps(reply, ensure_ascii=False), flush=True)
    return True


pyatspi.Registry.registerEventListener(on_focus, "focus:", "object:state-changed:focused")
# As a reader does: the program sends these only to listeners, and the client's cache of the
# tree is kept by them.
pyatspi.Registry.registerEventListener(
    lambda event: None, "object:children-changed", "object:state-changed",
    "object:property-change")
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_request)
print("ready", flush=True)
pyatspi.Registry.start()
