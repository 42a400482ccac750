"""What both screen-reader checks share: a list of failures, walking the
accessible tree, finding and pressing a control, running an action a little
later inside pyatspi's loop, and running that loop until what is awaited has
been announced."""
import time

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


def wait_for(condition, seconds):
    """Runs the event loop until condition() holds, or at most the given
    seconds (a bound for a window that never answers, not a pace: a loaded
    machine only takes longer); says whether it held."""
    end = time.monotonic() + seconds

    def poll():
        if condition() or time.monotonic() >= end:
            pyatspi.Registry.stop()
            return False
        return True
    GLib.timeout_add(50, poll)
    pyatspi.Registry.start()
    return condition()


def dwell(seconds):
    """Runs the event loop for the given seconds, gathering what is announced."""
    wait_for(lambda: False, seconds)
