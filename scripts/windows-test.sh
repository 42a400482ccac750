#!/usr/bin/env bash
# Runs the Windows build under Wine and holds it to the Linux build:
#  1. the synthesis tests, the devices' own loop and the window tests (offscreen);
#  2. `quorvox.exe --render` writes, for each of a table of settings, the
#     very bytes the Linux program writes (paths with backslashes and a
#     drive letter included), and loads no Qt (only the window does);
#  3. bad input and a failed write give the same message and exit code;
#  4. the real window, on Xvfb through Wine's PulseAudio driver, plays into
#     a private null sink exactly what --render writes, and shows the icon;
#  then the programs: quorvox.exe a window program, quorvox.com its console
#     companion, both with their manifest, nothing unstripped, --help in 79
#     columns naming what Windows has; quorvox.com gives the prompt back
#     once the window shows;
#  5. the installer installs silently, within 30 MB; the installed program
#     answers as the folder's does; the Start menu's program opens the
#     window with no console window; the uninstaller refuses while Quorvox
#     runs (status 2, nothing changed) and after it closes leaves nothing,
#     Temp included after a restart, also for a folder whose parent the
#     installer made.
# Builds both first (scripts/windows-build.sh, the Linux build tree).
#
#   scripts/windows-test.sh [WINDOWS-BUILD-DIR]     (default: build-windows)
# Stops every process it started, by PID; exit status 0 only if all held.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
root=$QUORVOX_ROOT
quorvox_install_packages wine64 xvfb xauth xdotool x11-utils pulseaudio pulseaudio-utils
wbuild=$(realpath -m "${1:-$root/build-windows}")
lbuild=${QUORVOX_BUILD_DIR:-$root/build}

t0=$SECONDS
package=$("$root/scripts/windows-build.sh" "$wbuild" | tail -1)
quorvox_build "$lbuild" -DCMAKE_BUILD_TYPE=Release >&2
echo "windows-test: builds ready in $((SECONDS - t0)) s" >&2
qt=$(sed -n 's/^Qt6_DIR:PATH=\(.*\)\/lib\/cmake\/Qt6$/\1/p' "$wbuild/CMakeCache.txt")
# The tests read the renders back with libsndfile; the program loads the copy in its own folder.
sndfile=$(sed -n 's/^SndFile_DIR:PATH=\(.*\)\/lib\/cmake\/SndFile$/\1/p' "$wbuild/CMakeCache.txt")

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  set +e
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  # The prefix's own server, asked to end once its programs have.
  [ -n "${WINEPREFIX:-}" ] && /usr/lib/wine/wineserver -k 2>/dev/null
  "$root/scripts/sound-server.sh" stop "$work/pulse"
  rm -rf "$work"
}
trap cleanup EXIT
# A command that stops the run by surprise says where.
trap 'echo "windows-test: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR

# A private Wine prefix, made once per build tree; no sound driver for the
# offscreen tests, PulseAudio for the real window.
export WINEPREFIX=$wbuild/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export XDG_RUNTIME_DIR=$work HOME=$work
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  t1=$SECONDS
  $wine wineboot --init >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  echo "windows-test: Wine prefix made in $((SECONDS - t1)) s" >&2
fi
# "Z:" is Wine's drive for the Unix root.
winpath() { echo "Z:${1//\//\\}"; }
export WINEPATH="$(winpath "$package");$(winpath "$qt/bin");$(winpath "$sndfile/bin")"
failed=0
fail() { echo "windows-test: FAILED: $*" >&2; failed=1; }

# Wine makes a window for every program, even one whose Qt draws offscreen:
# a virtual X server serves them all, and the real window in the end.
Xvfb -displayfd 3 -screen 0 640x480x24 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
# Wine's ALSA and OSS drivers stay off (their library notes would reach
# stderr); its PulseAudio driver is on only where a test server runs.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,wineoss.drv=d"
no_sound="$WINEDLLOVERRIDES;winepulse.drv=d"

# 1. The test programs, offscreen, with no sound driver.
t1=$SECONDS
(
  cd "$wbuild"
  export QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent
  export QUORVOX_TEST_NO_SOUND=1 WINEDLLOVERRIDES=$no_sound
  # Qt's offscreen platform finds no fonts on Windows (its font database
  # there is empty), so the tests that measure text run on Linux only.
  $wine synth_tests.exe --gtest_brief=1 &&
    $wine loop_tests.exe --gtest_brief=1 &&
    # The speaker check's saved summary has Windows' line ends there.
    $wine app_tests.exe --gtest_brief=1 --gtest_filter='-Layout.*:FontCheck.*:RadioGroup.ItemsShareTheHeightBelowTheCaption:SpeakerCheckWindow.EachStepSoundsWhereAndAsItSays' 
) || fail "the test programs under Wine"
echo "windows-test: test programs under Wine $((SECONDS - t1)) s" >&2

# 2. Renders, byte for byte.
t1=$SECONDS
export WINEDLLOVERRIDES=$no_sound
mkdir -p "$work/out"
renders=(
  "--speed slow --markers"
  "--speed fast-smooth --seconds 3"
  "--speed fast-stepped --range hf --mode linear --seconds 2"
  "--speed white --seed 7 --seconds 2 --channels independent --left-level 3 --right-level 9"
  "--speed pink --seed 1 --seconds 2"
  "--speed manual --manual-left 40 --manual-right 120 --unlock --chirp 2.5 --seconds 2"
  "--speed no-sweep --f1 1000.1 --chirp 0.3 --seconds 2"
  "--speed no-sweep --f1 997 --db-steps 3 --level 5 --seconds 1"
)
for i in "${!renders[@]}"; do
  # shellcheck disable=SC2086
  "$lbuild/quorvox" --render "$work/out/linux-$i.wav" ${renders[$i]} --quiet ||
    fail "Linux render ${renders[$i]}"
  # shellcheck disable=SC2086
  $wine "$package/quorvox.com" --render "$(winpath "$work/out/windows-$i.wav")" ${renders[$i]} --quiet ||
    fail "Windows render ${renders[$i]}"
  cmp -s "$work/out/linux-$i.wav" "$work/out/windows-$i.wav" || fail "render differs: ${renders[$i]}"
done
# A relative path with a backslash, from the folder above.
mkdir -p "$work/out/sub"
(cd "$work/out" && $wine "$package/quorvox.com" --render 'sub\rel.wav' ${renders[1]} --quiet) &&
  cmp -s "$work/out/linux-1.wav" "$work/out/sub/rel.wav" || fail "render to a relative backslash path"
# To standard output, through a pipe: no text-mode translation.
$wine "$package/quorvox.com" --render - ${renders[1]} --quiet | cmp -s "$work/out/linux-1.wav" - ||
  fail "render to standard output"
# Only the window loads Qt: neither program imports it, and a render loads none.
for program in quorvox.exe quorvox.com; do
  imported=$(x86_64-w64-mingw32-objdump -p "$package/$program" | { grep -io 'qt6[a-z]*\.dll' || true; } | sort -u | tr '\n' ' ')
  [ -z "$imported" ] || fail "$program imports $imported"
done
# The window program renders too, for one who types quorvox.exe.
$wine "$package/quorvox.exe" --render - ${renders[1]} --quiet | cmp -s "$work/out/linux-1.wav" - ||
  fail "quorvox.exe's render to standard output"
# shellcheck disable=SC2086
loaded=$(WINEDEBUG=+loaddll $wine "$package/quorvox.com" --render "$(winpath "$work/out/no-qt.wav")" ${renders[1]} \
  --quiet 2>&1 >/dev/null | { grep -io 'qt6[a-z]*\.dll' || true; } | sort -u | tr '\n' ' ')
[ -z "$loaded" ] || fail "a render loaded $loaded"
echo "windows-test: ${#renders[@]} renders compared in $((SECONDS - t1)) s" >&2

# The programs as Windows reads them: the window program without a console,
# its companion with one; both with the manifest; nothing of the folder
# with debug sections; the help fitting an 80-column console and naming
# what Windows has.
subsystem() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }
[ "$(subsystem "$package/quorvox.exe")" = "(Windows GUI)" ] ||
  fail "quorvox.exe is $(subsystem "$package/quorvox.exe"), not a window program (Windows GUI)"
[ "$(subsystem "$package/quorvox.com")" = "(Windows CUI)" ] ||
  fail "quorvox.com is $(subsystem "$package/quorvox.com"), not a console program (Windows CUI)"
for program in quorvox.exe quorvox.com; do
  # Resource 1 of type 24 (RT_MANIFEST), as the loader reads it.
  manifest=$(x86_64-w64-mingw32-windres -i "$package/$program" -O rc | sed -n '/^1 24 /,/^END/p')
  for part in 'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""' '>PerMonitorV2' '>true/pm<' \
    'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' 'level=""asInvoker""'; do
    grep -qF "$part" <<<"$manifest" || fail "$program's manifest lacks $part"
  done
done
debug=$(cd "$package" && find . -name '*.exe' -o -name '*.com' -o -name '*.dll' | while read -r f; do
  if x86_64-w64-mingw32-objdump -h "$f" | grep -q '\.debug_'; then echo "$f"; fi; done | tr '\n' ' ')
[ -z "$debug" ] || fail "not stripped: $debug"
$wine "$package/quorvox.com" --help | tr -d '\r' >"$work/help.txt" || fail "quorvox.com --help: exit $?"
long=$(awk 'length > 79 { print NR ": " $0 }' "$work/help.txt")
[ -z "$long" ] || fail "--help lines longer than 79 columns: $long"
linux=$(grep -n -i -w -E 'pulse|jack|alsa|SIGTERM|symbolic|display answers|terminal' "$work/help.txt" || true)
[ -z "$linux" ] || fail "--help on Windows speaks of Linux: $linux"
grep -q 'winmm' "$work/help.txt" || fail "--help on Windows does not name winmm"

# 3. Bad input and failed writes: the same line and exit code as on Linux.
mkdir -p "$work/bad/taken"
bad=(
  "--render out.wav --bogus"
  "--render out.wav --speed medium --seconds 1"
  "--render out.wav --seconds 0"
  "--render out.wav"
  "--render out.wav --f1 0 --seconds 1"
  "--render missing/out.wav --speed slow"
  "--render taken --speed slow"
  "--device oss:default"
)
for args in "${bad[@]}"; do
  # shellcheck disable=SC2086
  (cd "$work/bad" && "$lbuild/quorvox" $args >"$work/l.out" 2>"$work/l.err"; echo $? >"$work/l.code") || true
  # shellcheck disable=SC2086
  (cd "$work/bad" && $wine "$package/quorvox.com" $args >"$work/w.out" 2>"$work/w.err"; echo $? >"$work/w.code") || true
  # The sound systems' names differ by platform and stand at the line's end.
  sed -i 's/quorvox knows .*$/quorvox knows .../' "$work/l.err" "$work/w.err"
  if ! cmp -s "$work/l.code" "$work/w.code" || ! cmp -s "$work/l.err" "$work/w.err"; then
    fail "bad input \"$args\": Linux $(cat "$work/l.code") $(cat "$work/l.err"); Windows $(cat "$work/w.code") $(cat "$work/w.err")"
  fi
done
[ "$(ls "$work/bad")" = taken ] || fail "bad input left files: $(ls "$work/bad")"

# 4. The real window plays into a null sink what --render writes.
t1=$SECONDS
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES%;winepulse.drv=d}
"$root/scripts/sound-server.sh" pulse "$work/pulse" || fail "no PulseAudio server"
export PULSE_SERVER=unix:$work/pulse/native
(
  cd "$wbuild"
  export QT_QPA_PLATFORM=offscreen QUORVOX_TEST_WINE_PULSE=1
  $wine app_tests.exe --gtest_brief=1 --gtest_filter='WinMMSound.*'
) || fail "the device through Wine's PulseAudio driver"
parec --raw --latency-msec=20 -d testsink.monitor --format=s16le --rate=44100 --channels=2 >"$work/rec.raw" &
rec=$!
pids+=($rec)
# Wine's PulseAudio driver asks the server for three 10 ms periods and asks
# it for the time, round trip, every period: on two busy cores the server
# runs dry now and then and plays a few ms of silence in the middle (Wine
# logs an underflow). Windows' own sound engine holds more; so does Wine's
# stream here, with 100 ms. Its underflows are logged, to tell its gaps
# from the program's.
(cd "$work" && PULSE_LATENCY_MSEC=100 WINEDEBUG=-all,warn+pulse exec $wine "$package/quorvox.exe" 2>"$work/window.err") &
q=$!
pids+=($q)
for _ in $(seq 200); do xdotool search --onlyvisible --name 'Quorvox V' >/dev/null 2>&1 && break; sleep 0.1; done
win=$(xdotool search --onlyvisible --name 'Quorvox V' | head -1 || true)
if [ -z "$win" ]; then
  fail "the window did not show under Wine"
else
  sleep 1
  # The icon in the program's resources reaches the window: Wine hands it
  # to X as _NET_WM_ICON, pixel for pixel (without one it hands its own).
  xprop -id "$win" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON |
    python3 "$root/scripts/same-icon.py" "$wbuild/icons/32.png" >&2 || fail "the window does not show Quorvox's icon"
  # Start is the default button: Enter starts, and again stops. Without a
  # window manager Wine may not take the keyboard; then the mouse clicks
  # Start (16, 344, 65 x 25 in the 443 x 388 client area, which Wine's own
  # frame, if any, surrounds with its caption on top).
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key Return
  sleep 1.5
  start_by_mouse=
  if [ -z "$(tr -d '\0' <"$work/rec.raw" | head -c1 | od -An -tx1)" ]; then  # only silence yet
    eval "$(xdotool getwindowgeometry --shell "$win")"
    bx=$(( (WIDTH - 443) / 2 )) by=$(( HEIGHT - 388 - (WIDTH - 443) / 2 ))
    xdotool mousemove --window "$win" $((bx + 48)) $((by + 356)) click 1
    start_by_mouse=1
    echo "windows-test: Enter did not start the window under Wine; the mouse did" >&2
  fi
  sleep 4
  if [ -n "$start_by_mouse" ]; then
    xdotool mousemove --window "$win" $((bx + 48)) $((by + 356)) click 1
  else
    xdotool key Return
  fi
  sleep 1
  xdotool key alt+F4 2>/dev/null || true
fi
for _ in $(seq 100); do kill -0 "$q" 2>/dev/null || break; sleep 0.1; done
kill "$q" 2>/dev/null || true
wait "$q" 2>/dev/null || true
kill -INT "$rec"; wait "$rec" 2>/dev/null || true
"$lbuild/quorvox" --render "$work/window.wav" --seconds 8 --quiet
if ! python3 "$root/scripts/same-samples.py" "$work/rec.raw" "$work/window.wav" 3; then
  underflows=$(grep -c 'pulse_underflow_callback' "$work/window.err" || true)
  fail "the window under Wine did not play what --render writes (Wine's PulseAudio stream ran dry $underflows times)"
fi
grep -v 'pulse_underflow_callback' "$work/window.err" >&2 || true
echo "windows-test: real window through Wine's PulseAudio driver $((SECONDS - t1)) s" >&2

# 4b. From a console, quorvox.com opens the window through quorvox.exe and
# gives the prompt back once it shows; a window that cannot open says why,
# with its status.
export WINEDLLOVERRIDES=$no_sound
# Wine's console windows showing, one ID a line (their class is conhost.exe).
consoles() { xdotool search --onlyvisible --class '^conhost\.exe$' 2>/dev/null || true; }
# close ID: ends the window's program (Wine's process for it) and waits.
close() { local p; p=$(xdotool getwindowpid "$1" 2>/dev/null) && kill "$p" 2>/dev/null; /usr/lib/wine/wineserver -w; }
(cd "$work" && exec $wine "$package/quorvox.com") || fail "quorvox.com opening the window: exit $?"
win=$(xdotool search --onlyvisible --name 'Quorvox V' | head -1 || true)
[ -n "$win" ] || fail "quorvox.com gave the prompt back before the window showed"
[ -z "$win" ] || close "$win"
(cd "$work" && $wine "$package/quorvox.com" --device nosuch >"$work/w.out" 2>"$work/w.err"; echo $? >"$work/w.code") || true
[ "$(cat "$work/w.code")" = 2 ] && grep -q 'names no output device' "$work/w.err" ||
  fail "quorvox.com --device nosuch: exit $(cat "$work/w.code"), $(cat "$work/w.err")"

# 5. The installer, silent, into the prefix's Program Files; a start from
# the Start menu; the uninstaller refusing while Quorvox runs, then removing
# it; again into a folder of the person's choosing.
t1=$SECONDS
setup=$(ls "$wbuild"/Quorvox-*-setup.exe)
drive=$WINEPREFIX/drive_c
installed="$drive/Program Files/Quorvox"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvox.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvox'
# Everything in the prefix but the registry files, whose own bookkeeping
# changes with every program run (checked by name below); without the
# temporary folders, where the uninstaller leaves what Windows deletes at
# the next restart, until that restart.
prefix_files() {
  (cd "$drive" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o -print) | sort
}
prefix_all() { (cd "$drive" && find .) | sort; }
differs() { diff "$1" "$2" | { grep '^[<>]' || true; } | head -5 | tr '\n' ' '; }
restart() { $wine wineboot -r >/dev/null 2>&1; /usr/lib/wine/wineserver -w; }
[ ! -e "$installed" ] || fail "a Quorvox install was left in the Wine prefix by an earlier run"
/usr/lib/wine/wineserver -w
restart
prefix_files >"$work/before.txt"
prefix_all >"$work/before-all.txt"
# The installed program finds its DLLs beside itself.
winepath_saved=$WINEPATH
unset WINEPATH
$wine "$(winpath "$setup")" /S || fail "the installer /S: exit $?"
/usr/lib/wine/wineserver -w
[ -f "$installed/quorvox.exe" ] || fail "no quorvox.exe under Program Files after the installer"
[ -f "$shortcut" ] || fail "no Start-menu entry: $shortcut"
size=$(du -sb "$installed" | cut -f1)
echo "windows-test: installed size $size bytes" >&2
[ "$size" -le 30000000 ] || fail "the install takes $size bytes, more than 30 MB"
$wine reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
  fail "the uninstaller is not registered with Windows ($key)"
$wine reg query "$key" /v DisplayVersion 2>/dev/null | grep -q "$("$lbuild/quorvox" --version | awk '{print $NF}')" ||
  fail "the registered version is not the program's"
[ "$($wine "$installed/quorvox.com" --version | tr -d '\r')" = "$("$lbuild/quorvox" --version)" ] ||
  fail "the installed quorvox.com --version differs from the Linux program's"
# shellcheck disable=SC2086
$wine "$installed/quorvox.com" --render "$(winpath "$work/out/installed.wav")" ${renders[1]} --quiet &&
  cmp -s "$work/out/linux-1.wav" "$work/out/installed.wav" || fail "the installed program's render differs"

# Started as the Start menu starts it (the shell, with no console of its own,
# opening the shortcut's program), the window shows and no console window
# does. The same start of a console program does show one, which the check
# sees. Wine's shell does not open a shortcut itself ("failed to get data
# object"): the program is the one the shortcut names.
shell_open() { $wine rundll32.exe shell32.dll,ShellExec_RunDLL "$@" >/dev/null 2>&1 || true; }
# The link holds the program's bare name (its item's) before its full path.
target=$({ strings -n 6 "$shortcut"; strings -n 6 -e l "$shortcut"; } | grep -i '^[a-z]:\\.*\.\(exe\|com\)$' | head -n 1 || true)
[ "$target" = 'C:\Program Files\Quorvox\quorvox.exe' ] || fail "the Start-menu entry starts \"$target\", not quorvox.exe"
shell_open cmd.exe /k
for _ in $(seq 100); do con=$(consoles | head -1); [ -n "$con" ] && break; sleep 0.05; done
if [ -z "$con" ]; then fail "a console program started from the shell showed no console window: the check cannot see one"; else close "$con"; fi
shell_open "$target"
win= seen=
for _ in $(seq 300); do
  [ -n "$(consoles)" ] && seen=1
  [ -z "$win" ] && win=$(xdotool search --onlyvisible --name 'Quorvox V' | head -1 || true) && [ -n "$win" ] &&
    end=$((SECONDS + 2))
  [ -n "$win" ] && [ "$SECONDS" -ge "$end" ] && break
  sleep 0.05
done
[ -n "$win" ] || fail "the Start-menu entry did not open the window"
[ -z "$seen" ] || fail "a console window showed at a start from the Start menu"

# With Quorvox running, the uninstaller's quiet command (as Windows' tools
# run it, from the registry) refuses with status 2 and changes nothing.
quiet=$($wine reg query "$key" /v QuietUninstallString | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$quiet" >"$work/uninstall.bat"
prefix_files >"$work/installed.txt"
# (In place, it is the process cmd waits for; Quorvox runs on.)
$wine cmd /c "$(winpath "$work/uninstall.bat")" && code=0 || code=$?
[ "$code" = 2 ] || fail "the uninstaller with Quorvox running: exit $code, not 2"
prefix_files >"$work/refused.txt"
cmp -s "$work/installed.txt" "$work/refused.txt" ||
  fail "the refused uninstall changed files: $(differs "$work/installed.txt" "$work/refused.txt")"
$wine reg query "$key" >/dev/null 2>&1 || fail "the refused uninstall removed its registry key"
if [ -n "$win" ]; then close "$win"; fi

# Once it is closed, the quiet command removes everything but itself, which
# goes at the next restart with the folder.
$wine cmd /c "$(winpath "$work/uninstall.bat")" || fail "the uninstaller's quiet command: exit $?"
/usr/lib/wine/wineserver -w
if $wine reg query "$key" >/dev/null 2>&1; then fail "the uninstaller left its registry key"; fi
left=$(prefix_files | grep -v -x -F -e './Program Files/Quorvox' -e './Program Files/Quorvox/uninstall.exe' |
  diff "$work/before.txt" - | { grep '^[<>]' || true; } | head -5 | tr '\n' ' ')
[ -z "$left" ] || fail "the quiet uninstall left or changed files: $left"
restart
prefix_all >"$work/after-all.txt"
cmp -s "$work/before-all.txt" "$work/after-all.txt" ||
  fail "after the quiet uninstall and a restart: $(differs "$work/before-all.txt" "$work/after-all.txt")"

# Into a folder whose parent the installer makes, and out by uninstall.exe
# /S alone, which runs a copy of itself from Temp: nothing left, the parent
# included, and after a restart not the copy either.
$wine "$(winpath "$setup")" /S '/D=C:\Tools\Quorvox' || fail "the installer /S /D=C:\\Tools\\Quorvox: exit $?"
/usr/lib/wine/wineserver -w
[ -f "$drive/Tools/Quorvox/quorvox.exe" ] || fail "no quorvox.exe in C:\\Tools\\Quorvox after the installer"
$wine "$drive/Tools/Quorvox/uninstall.exe" /S || fail "uninstall.exe /S: exit $?"
/usr/lib/wine/wineserver -w
prefix_files >"$work/after.txt"
cmp -s "$work/before.txt" "$work/after.txt" ||
  fail "uninstall.exe /S left or changed files: $(differs "$work/before.txt" "$work/after.txt")"
restart
prefix_all >"$work/after-all.txt"
cmp -s "$work/before-all.txt" "$work/after-all.txt" ||
  fail "after uninstall.exe /S and a restart: $(differs "$work/before-all.txt" "$work/after-all.txt")"
export WINEPATH=$winepath_saved
grep -il quorvox "$WINEPREFIX"/*.reg >/dev/null && fail "the registry still names Quorvox: $(grep -ih quorvox "$WINEPREFIX"/*.reg | head -3)"
echo "windows-test: installer, Start menu, installed program and uninstaller $((SECONDS - t1)) s" >&2

echo "windows-test: all $((SECONDS - t0)) s" >&2
[ "$failed" -eq 0 ] && echo "windows-test: all held" >&2
exit "$failed"
