#!/usr/bin/env bash
# Runs the ctest suite of one build tree with a private runtime directory and
# a private PulseAudio server whose only sink is a null sink ("testsink"), so
# the real-device tests play and record real sound without a sound card.
#
# The tests find the server through QUORVOX_TEST_PULSE: "1" when it answers,
# otherwise a sentence saying why not (those tests then fail with it), and
# through PULSE_SERVER.
#
# Arguments after the build tree go to ctest, e.g. `-R ^Pulse --repeat
# until-fail:10`, so the real-sound suites can be repeated with the server up.
#
# The server's log is kept in the build tree (Testing/test-sound-server.log).
# A server that dies during the run fails it, with the end of that log: every
# real-sound test after the death would fail for a reason of the harness's.
set -euo pipefail
build=$1
shift
rt=$(mktemp -d)
chmod 700 "$rt"
export XDG_RUNTIME_DIR="$rt" HOME="$rt" PULSE_SERVER="unix:$rt/native"
mkdir -p "$build/Testing"
log="$build/Testing/test-sound-server.log"
: >"$log"

pa_pid=
stop_server() {
  if [ -n "$pa_pid" ]; then
    kill -TERM "$pa_pid" 2>/dev/null || true
    wait "$pa_pid" 2>/dev/null || true
  fi
  rm -rf "$rt"
}
trap stop_server EXIT

start_server() {
  if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null || ! command -v parec >/dev/null; then
    QUORVOX_TEST_PULSE="unavailable: pulseaudio, pactl or parec is not installed (packages pulseaudio, pulseaudio-utils)"
    return
  fi
  # norewinds=1: otherwise the monitor misses the start of each stream.
  # exit-idle-time=-1: otherwise the server quits after 20 s without a client.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=file:"$log" \
    --load="module-native-protocol-unix socket=$rt/native auth-anonymous=1" \
    --load="module-null-sink sink_name=testsink rate=44100 channels=2 format=s16le norewinds=1" \
    >>"$log" 2>&1 &
  pa_pid=$!
  local i
  for i in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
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

start_server
export QUORVOX_TEST_PULSE
[ "$QUORVOX_TEST_PULSE" = 1 ] || echo "run-tests: $QUORVOX_TEST_PULSE" >&2
status=0
ctest --test-dir "$build" --output-on-failure -j2 "$@" || status=$?

if [ "$QUORVOX_TEST_PULSE" = 1 ] && ! kill -0 "$pa_pid" 2>/dev/null; then
  server_status=0
  wait "$pa_pid" || server_status=$?
  pa_pid=
  {
    echo "run-tests: the test sound server died during the run (exit status $server_status); its log ends:"
    tail -n 40 "$log"
  } >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
