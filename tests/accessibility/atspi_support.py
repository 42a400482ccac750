"""What both screen-reader checks share: a list of failures, walking the
accessible tree, finding and pressing a control, and running an action a
little later inside pyatspi's loop."""
import pyatspi
from gi.repository import GLib

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def walk(obj):
    try:
        count = obj.childCount
    except Exception:  # gone while being read
        return
    yield obj
    for i in range(count):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name, name_of=lambda obj: obj.name):
    for obj in walk(root):
        if obj.getRole() == role and name_of(obj) == name:
            return obj
    return None


def press(root, role, name, name_of=lambda obj: obj.name):
    obj = find(root, role, name, name_of)
    check(obj is not None, f"no {pyatspi.Role(role)} named {name!r} to press")
    if obj is not None:
        obj.queryAction().doAction(0)


def later(seconds, action):
    def run():
        action()
        return False
    GLib.timeout_add(int(seconds * 1000), run)
