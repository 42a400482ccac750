"""Reads the Quorvox window through AT-SPI, as a screen reader does: every
control a user can reach has a name of its own, sliders give the text shown
beside them, the readings of a playing slow sweep are announced (the
frequency now at most once a second), and a message box is read whole.
Prints what is wrong and exits 1, or exits 0."""
import collections
import sys
import time

import pyatspi

from atspi_support import check, dwell, failures, find, later, press, wait_for, walk


def find_app(seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Quorvox" and app.childCount > 0:
                return app
        time.sleep(0.1)
    return None


app = find_app()
if app is None:
    print("screen_reader: the window never appeared on the accessibility bus")
    sys.exit(1)

# Names: every control that takes the focus, every slider and button, unique within its role.
named = collections.defaultdict(list)
for obj in walk(app):
    role = obj.getRole()
    if obj.getState().contains(pyatspi.STATE_FOCUSABLE) or role in (pyatspi.ROLE_SLIDER, pyatspi.ROLE_PUSH_BUTTON):
        check(obj.name.strip() != "", f"a {obj.getRoleName()} has no name")
        named[role].append(obj.name)
for role, names in named.items():
    for name, n in collections.Counter(names).items():
        check(n == 1, f"{n} controls of role {pyatspi.Role(role)} share the name {name!r}")
expected = {
    pyatspi.ROLE_SLIDER: ["Left level", "Right level", "Left frequency", "Right frequency", "Left attenuation step"],
    pyatspi.ROLE_TEXT: ["F1 (Hz)", "F2 (Hz)", "Chirp rate (Hz per second)"],
    pyatspi.ROLE_PUSH_BUTTON: ["Start", "Exit", "Chirp rate up", "Chirp rate down"],
}
for role, names in expected.items():
    for name in names:
        check(name in named[role] or find(app, role, name) is not None, f"no {pyatspi.Role(role)} named {name!r}")

# Sliders give the text a sighted user reads beside them.
for name, shown in [("Left level", "-12 dB"), ("Right level", "-12 dB"), ("Left attenuation step", "0 dB")]:
    slider = find(app, pyatspi.ROLE_SLIDER, name)
    if slider is not None:
        check(slider.description == shown, f"slider {name!r} reads {slider.description!r}, not {shown!r}")

# Readings while a slow sweep with markers plays for 6 s.
events = []


# Whether each marker reading was enabled when announced: its group is
# locked while the sweep plays, but a reader must not call it unavailable.
marker_enabled = {}


def on_event(event):
    try:
        events.append((event.source.getRoleName(), event.source.name))
        if event.source.name.startswith("Last at:"):
            event.source.clear_cache()  # the state as the window gives it now, not as first read
            state = event.source.getState()
            marker_enabled[event.source.name] = state.contains(pyatspi.STATE_ENABLED) and state.contains(
                pyatspi.STATE_SENSITIVE)
    except Exception:
        pass


pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")


def announced(role_name, text):
    return lambda: (role_name, text) in events


press(app, pyatspi.ROLE_RADIO_BUTTON, "Slow")
dwell(0.3)
press(app, pyatspi.ROLE_CHECK_BOX, "Enabled")
dwell(0.3)
started = time.monotonic()
press(app, pyatspi.ROLE_PUSH_BUTTON, "Start")
wait_for(announced("push button", "STOP"), 20)
dwell(6)  # the sweep plays for 6 s
press(app, pyatspi.ROLE_PUSH_BUTTON, "STOP")
wait_for(lambda: [t for r, t in events if r == "push button"][:2] == ["STOP", "Start"], 20)
heard = time.monotonic() - started  # the sweep played within this, however late the presses came

buttons = [text for role, text in events if role == "push button"]
check(buttons[:2] == ["STOP", "Start"], f"the Start button announced {buttons}, not 'STOP' then 'Start'")
fnow = [text for _, text in events if text.startswith("Frequency now: ") and text.endswith(" Hz")]
# Unpaced, a slow sweep would announce four times a second (24 times in 6 s).
check(3 <= len(fnow) <= int(heard) + 1, f"the frequency now was announced {len(fnow)} times in {heard:.1f} s")
markers = [text for _, text in events if text.startswith("Last at:")]
check("Last at: 364 Hz" in markers, f"the first half-octave marker was announced as {markers}")
if "Last at: 364 Hz" in markers:
    check(marker_enabled.get("Last at: 364 Hz") is True, "the reading 'Last at: 364 Hz' reads as disabled while the sweep plays")

# A message box is read whole. Its item is chosen from the keyboard: the box
# is modal, so a pressed action would wait for it to close.
def choose_pink():
    item = find(app, pyatspi.ROLE_RADIO_BUTTON, "Pink noise")
    check(item is not None, "no radio button named 'Pink noise'")
    if item is not None:
        item.queryComponent().grabFocus()
        pyatspi.Registry.generateKeyboardEvent(0x20, None, pyatspi.KEY_SYM)  # space


later(0.2, choose_pink)
later(1.5, pyatspi.Registry.stop)
pyatspi.Registry.start()
box = None
for obj in walk(app):
    if obj.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and "Pink not supported" in obj.description:
        box = obj
check(box is not None, "no message box with the text 'Pink not supported...' was found")
if box is not None:
    check(box.name == "Quorvox", f"the message box is called {box.name!r}")
    texts = [o.name for o in walk(box) if o.getRole() == pyatspi.ROLE_LABEL]
    check(any("Pink not supported in this release" in t for t in texts), f"the box's labels read {texts}")
    press(box, pyatspi.ROLE_PUSH_BUTTON, "OK")

for f in failures:
    print("screen_reader:", f)
sys.exit(1 if failures else 0)
