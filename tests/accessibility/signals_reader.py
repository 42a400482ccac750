"""Reads the Signals panel (quorvox --signals) through AT-SPI, as a screen
reader does: every control has a name of its own (a combo box on Linux
reads as its value, named by the label it is labelled by), the speakers are
check boxes that say whether they play, Start is announced as Stop while the
measured level is announced, a refusal is read, and the speaker check
announces each speaker and its question. Prints what is wrong and exits 1,
or exits 0."""
import collections
import sys
import time

import pyatspi

import atspi_support
from atspi_support import check, dwell, failures, wait_for, walk


seen_windows = set()


def find_window(title, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.name != "Quorvox":
                continue
            app.clear_cache()
            for j in range(app.childCount):
                w = app.getChildAtIndex(j)
                if w is None:
                    continue
                seen_windows.add(w.name)
                # Its controls are there once it shows.
                if w.name == title and w.getState().contains(pyatspi.STATE_SHOWING) and w.childCount > 0:
                    time.sleep(0.5)
                    return w
        time.sleep(0.2)
    return None


def label_of(obj):
    try:
        for relation in obj.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
                return relation.getTarget(0).name
    except Exception:
        pass
    return ""


def find(root, role, name):
    return atspi_support.find(root, role, name, spoken_name)


def press(root, role, name):
    atspi_support.press(root, role, name, spoken_name)


def spoken_name(obj):
    """What a reader names the control by: a combo box by its label, else its name or its label."""
    if obj.getRole() == pyatspi.ROLE_COMBO_BOX:
        return label_of(obj) or obj.name
    return obj.name or label_of(obj)


panel = find_window("Quorvox Signals")
if panel is None:
    print(f"signals_reader: the Signals panel never appeared on the accessibility bus; windows seen: {seen_windows}")
    sys.exit(1)

# Names: every control that takes the focus, unique within its role.
named = collections.defaultdict(list)
for obj in walk(panel):
    state = obj.getState()
    if state.contains(pyatspi.STATE_FOCUSABLE) and state.contains(pyatspi.STATE_SHOWING):
        name = spoken_name(obj)
        if obj.getRole() == pyatspi.ROLE_TEXT and obj.parent.getRole() == pyatspi.ROLE_COMBO_BOX:
            continue  # an editable combo box's own field, read with the box
        check(name.strip() != "", f"a {obj.getRoleName()} has no name (in a {obj.parent.getRoleName()} named {obj.parent.name!r})")
        named[obj.getRole()].append(name)
for role, names in named.items():
    for name, n in collections.Counter(names).items():
        check(n == 1, f"{n} controls of role {pyatspi.Role(role)} share the name {name!r}")
expected = {
    pyatspi.ROLE_COMBO_BOX: ["Signal", "Outputs", "Rate", "Format", "Preset"],
    pyatspi.ROLE_SPIN_BUTTON: ["Level", "Fade"],
    pyatspi.ROLE_CHECK_BOX: ["Front left", "Front right"],
    pyatspi.ROLE_PUSH_BUTTON: ["Start", "Save sound as...", "Speaker check...", "Save preset", "Load preset",
                               "Delete preset"],
}
for role, names in expected.items():
    for name in names:
        check(find(panel, role, name) is not None, f"no {pyatspi.Role(role)} named {name!r}")
for name in ("Front left", "Front right"):
    speaker = find(panel, pyatspi.ROLE_CHECK_BOX, name)
    if speaker is not None:
        check(speaker.getState().contains(pyatspi.STATE_CHECKED), f"the speaker {name!r} does not read as on")

events = []


def on_event(event):
    try:
        events.append((event.source.getRoleName(), event.source.name))
    except Exception:
        pass


pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")


def button_texts():
    return [text for role, text in events if role == "push button"]


def levels():
    return [text for _, text in events if text.startswith("RMS ") and "dBFS, true peak " in text]


def refusals():
    return [text for _, text in events if "highest level that fits" in text]


# Pink noise plays until its level has been announced three times, and
# stops; then a level that clips is refused.
press(panel, pyatspi.ROLE_PUSH_BUTTON, "Start")
wait_for(lambda: "Stop" in button_texts(), 20)
wait_for(lambda: len(levels()) >= 3, 20)
press(panel, pyatspi.ROLE_PUSH_BUTTON, "Stop")
wait_for(lambda: button_texts()[:2] == ["Stop", "Start"], 20)
level = find(panel, pyatspi.ROLE_SPIN_BUTTON, "Level")
check(level is not None, "no spin button named 'Level'")
if level is not None:
    level.queryValue().currentValue = 6.0
press(panel, pyatspi.ROLE_PUSH_BUTTON, "Start")
wait_for(lambda: refusals(), 20)
dwell(0.5)  # a second announcement of the one refusal would come now
check(button_texts()[:2] == ["Stop", "Start"], f"the Start button announced {button_texts()}, not 'Stop' then 'Start'")
check(len(levels()) >= 3, f"the measured level was announced {len(levels())} times while pink noise played: {levels()[:3]}")
check(len(refusals()) == 1, f"the refusal of +6 dBFS was announced as {refusals()}")

# The speaker check: the level back at -20, each speaker named, then asked about.
events.clear()


def said():
    return [text for role, text in events if role == "label"]


level = find(panel, pyatspi.ROLE_SPIN_BUTTON, "Level")
if level is not None:
    level.queryValue().currentValue = -20.0
press(panel, pyatspi.ROLE_PUSH_BUTTON, "Speaker check...")
wait_for(lambda: "Did the sound come from the front left speaker?" in said(), 30)
window = find_window("Quorvox speaker check", 5)
check(window is not None, "the speaker check's window never appeared")
if window is not None:
    press(window, pyatspi.ROLE_PUSH_BUTTON, "Yes, from there")
wait_for(lambda: "Did the sound come from the front right speaker?" in said(), 30)
for text in ("Front left", "Did the sound come from the front left speaker?", "Front right",
             "Did the sound come from the front right speaker?"):
    check(text in said(), f"the speaker check did not announce {text!r}; it said {said()}")
if all(t in said() for t in ("Front left", "Front right")):
    check(said().index("Front left") < said().index("Front right"), f"the speakers were announced out of order: {said()}")

for f in failures:
    print("signals_reader:", f)
if failures:
    print("signals_reader: the panel reads", [(o.getRoleName(), o.name) for o in walk(panel)])
sys.exit(1 if failures else 0)
