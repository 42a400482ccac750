#!/usr/bin/env bash
# Runs the ctest suite of one build tree with a private runtime directory and
# a private PulseAudio server whose only sink is a null sink ("testsink"), so
# the real-device tests play and record real sound without a sound card.
#
# The tests find the server through QUORVOX_TEST_PULSE: "1" when it answers,
# otherwise a sentence saying why not (those tests then fail with it), and
# through PULSE_SERVER.
#
# Beside it, each in a directory of its own (scripts/sound-server.sh): a
# PipeWire server with its PulseAudio server and a null sink, and a JACK
# server on the dummy driver at 44100 Hz. QUORVOX_TEST_PIPEWIRE and
# QUORVOX_TEST_JACK name their directories (whose env file the tests apply
# for themselves), or say why there is none. The environment the suite
# runs in points at PulseAudio only.
#
# Arguments after the build tree go to ctest, e.g. `-R ^Pulse --repeat
# until-fail:10`, so the real-sound suites can be repeated with the server up.
#
# The server's log is kept in the build tree (Testing/test-sound-server.log).
# A server that dies during the run fails it, with the end of that log: every
# real-sound test after the death would fail for a reason of the harness's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The run gets a /dev/shm of its own where it may (as root): JACK keeps
# one registry of servers there for the whole machine, eight at most, and
# the segments of their clients' ports. Beside another run's servers (other
# suites on the machine, a fresh root that binds the machine's /dev/shm)
# the servers of a test could find the registry full, or a client map
# another server's segment and hear nothing of what plays.
if [ -z "${QUORVOX_PRIVATE_SHM:-}" ] && [ "$(id -u)" = 0 ] && command -v unshare >/dev/null &&
  unshare --mount --propagation private true 2>/dev/null; then
  export QUORVOX_PRIVATE_SHM=1
  exec unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /dev/shm && exec "$0" "$@"' "$root/scripts/run-tests.sh" "$@"
fi

build=$1
shift
rt=$(mktemp -d)
chmod 700 "$rt"
export XDG_RUNTIME_DIR="$rt" HOME="$rt" PULSE_SERVER="unix:$rt/native"
mkdir -p "$build/Testing"
log="$build/Testing/test-sound-server.log"
: >"$log"

# The tests' temporary directories, and with them the servers a test starts
# for itself, are kept in $rt, so that servers whose test was killed before
# it could stop them are found and stopped at the end.
mkdir "$rt/tmp"
export TMPDIR="$rt/tmp"

pa_pid=
stop_server() {
  # Every server runs in a session of its own (sound-server.sh says why),
  # out of reach of a Ctrl-C at the terminal: a stop cut short by one would
  # leave them running.
  trap '' INT TERM HUP
  if [ -n "$pa_pid" ]; then
    kill -TERM "$pa_pid" 2>/dev/null || true
    wait "$pa_pid" 2>/dev/null || true
  fi
  local pids
  find "$rt" -name pids -type f | while read -r pids; do
    "$root/scripts/sound-server.sh" stop "$(dirname "$pids")"
  done
  rm -rf "$rt"
}
trap stop_server EXIT

# stand_aside PREFIX SYSTEM REASON: the suites named PREFIX* stand aside on
# this machine, saying why.
aside=()
aside_regex=
stand_aside() {
  aside+=("run-tests: the $2 suites ($1*) stand aside: $3")
  aside_regex=${aside_regex:+$aside_regex|}^$1
}

# A desktop whose sound server is PipeWire's never gets PulseAudio beside it
# (scripts/setup.sh): there the suite's PulseAudio server is a private
# PipeWire one, and the suites of PulseAudio itself stand aside.
pulse_on_pipewire() {
  local said
  if said=$("$root/scripts/sound-server.sh" pipewire "$rt/pulse" 2>&1); then
    export PULSE_SERVER=unix:$rt/pulse/pulse/native
    QUORVOX_TEST_PULSE=1
  else
    QUORVOX_TEST_PULSE="unavailable: $said"
  fi
  stand_aside Pulse PulseAudio "PulseAudio is not installed, as this machine's sound server is PipeWire's (pipewire-pulse), which it would contest; the other suites play through a private PipeWire server"
}

start_server() {
  if ! command -v pulseaudio >/dev/null && command -v pipewire-pulse >/dev/null && command -v pactl >/dev/null; then
    pulse_on_pipewire
    return
  fi
  if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null || ! command -v parec >/dev/null; then
    QUORVOX_TEST_PULSE="unavailable: pulseaudio, pactl or parec is not installed (packages pulseaudio, pulseaudio-utils)"
    return
  fi
  # norewinds=1: otherwise the monitor misses the start of each stream.
  # exit-idle-time=-1: otherwise the server quits after 20 s without a client.
  # enable-memfd=no: PulseAudio 16.1 logs "Cannot send block reference with
  # non-registered memfd ID" as a recorder or player goes in each run of the
  # suite, and once under load aborted on an assertion in
  # memblock_replace_import(), taking the rest of the suites' server with
  # it. Its POSIX shared memory carries the same samples.
  # setsid: a session of its own at nice -11, as sound-server.sh starts the
  # others (it says why).
  setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --enable-memfd=no \
    --log-target=file:"$log" \
    --load="module-native-protocol-unix socket=$rt/native auth-anonymous=1" \
    --load="module-null-sink sink_name=testsink rate=44100 channels=2 format=s16le norewinds=1" \
    >>"$log" 2>&1 &
  pa_pid=$!
  local i
  for i in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
      if [ "$(ps -o sid= -p "$pa_pid" | tr -d ' ')" != "$pa_pid" ]; then
        QUORVOX_TEST_PULSE="unavailable: the PulseAudio server (PID $pa_pid) is not in a session of its own"
        return
      fi
      echo -11 >"/proc/$pa_pid/autogroup" 2>/dev/null || true
      QUORVOX_TEST_PULSE=1
      return
    fi
    kill -0 "$pa_pid" 2>/dev/null || break
    sleep 0.05
  done
  local said
  said=$(tail -c 600 "$log" | tr '\n' ' ' || true)
  QUORVOX_TEST_PULSE="unavailable: the PulseAudio server did not start or did not answer within 5 s; it said: ${said:-nothing}"
}

# start_other VARIABLE SYSTEM
start_other() {
  local said
  if said=$("$root/scripts/sound-server.sh" "$2" "$rt/$2" 2>&1); then
    printf -v "$1" '%s' "$rt/$2"
  else
    printf -v "$1" 'unavailable: %s' "$said"
    echo "run-tests: $2: ${!1}" >&2
  fi
  export "${1?}"
}

start_server
export QUORVOX_TEST_PULSE
[ "$QUORVOX_TEST_PULSE" = 1 ] || echo "run-tests: $QUORVOX_TEST_PULSE" >&2
if command -v pulseaudio >/dev/null && ! command -v pipewire-pulse >/dev/null; then
  # Likewise a PulseAudio desktop never gets PipeWire's PulseAudio server.
  QUORVOX_TEST_PIPEWIRE="unavailable: pipewire-pulse is not installed"
  export QUORVOX_TEST_PIPEWIRE
  stand_aside PipeWire PipeWire "pipewire-pulse is not installed, as this machine's sound server is PulseAudio, which it would contest"
else
  start_other QUORVOX_TEST_PIPEWIRE pipewire
fi
start_other QUORVOX_TEST_JACK jack
status=0
exclude=()
if [ -n "$aside_regex" ]; then
  printf '%s\n' "${aside[@]}" >&2
  case " $* " in
  *" -E "*) ;;
  *) exclude=(-E "$aside_regex") ;;
  esac
fi
ctest --test-dir "$build" --output-on-failure -j2 "${exclude[@]}" "$@" || status=$?
[ -z "$aside_regex" ] || printf '%s\n' "${aside[@]}" >&2

if [ -n "$pa_pid" ] && [ "$QUORVOX_TEST_PULSE" = 1 ] && ! kill -0 "$pa_pid" 2>/dev/null; then
  server_status=0
  wait "$pa_pid" || server_status=$?
  pa_pid=
  {
    echo "run-tests: the test sound server died during the run (exit status $server_status); its log ends:"
    tail -n 40 "$log"
  } >&2
  [ "$status" -ne 0 ] || status=1
fi
for system in pulse pipewire jack; do
  if [ -f "$rt/$system/server" ] && ! kill -0 "$(cat "$rt/$system/server")" 2>/dev/null; then
    {
      echo "run-tests: the test's $system server died during the run; its logs end:"
      tail -n 20 "$rt/$system"/*.log
    } >&2
    [ "$status" -ne 0 ] || status=1
  fi
done
exit "$status"
