#!/usr/bin/env bash
# A private sound server for tests and benchmarks, started and stopped by PID.
#
#   sound-server.sh SYSTEM DIR [RATE [CHANNELS [FORMAT]]]
#                                       start one in DIR (made 0700), return once it answers
#   sound-server.sh stop DIR            stop what DIR holds, last started first
#
# SYSTEM: pulse (PulseAudio with a null sink "testsink"; where only PipeWire's
# PulseAudio server is installed, that one), pipewire (PipeWire,
# its PulseAudio server and a session manager on a D-Bus session of their
# own, with the same null sink), jack (jackd2's dummy driver, RATE Hz,
# 44100 unless given). The null sinks have CHANNELS channels (2 unless
# given; past two in the order FL FR RL RR FC LFE SL SR, which is not the
# WAVE order, so that a stream's channels must find their places) in
# FORMAT (s16le unless given: s24le, float32le). For pipewire RATE may list
# rates (48000,96000): the graph starts at the first and may run at any of
# them, and the null sink follows the graph's rate. On success DIR/env holds the client environment
# (NAME=value lines), DIR/pids the processes in the order started and
# DIR/server the one clients talk to; the servers' output goes to DIR/*.log. On failure: a reason on
# stderr, everything started stopped again, exit status 1. Each server runs
# in a session of its own (see detach), so a Ctrl-C at the terminal does not
# reach it: only a stop does.
set -uo pipefail

stop_dir() {
  local dir=$1 pid i unclean=
  [ -f "$dir/pids" ] || return 0
  for pid in $(tac "$dir/pids"); do
    # Gone before its stop (a test killed it), or killed here: not stopped in order.
    kill -TERM "$pid" 2>/dev/null || { unclean=1; continue; }
    for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null && unclean=1
  done
  rm -f "$dir/pids"
  local name
  name=$(sed -n 's/^JACK_DEFAULT_SERVER=//p' "$dir/env" 2>/dev/null)
  [ -n "$name" ] || return 0
  if [ -n "$unclean" ]; then
    # A JACK server that did not stop in order keeps its slot in the registry
    # in /dev/shm, which holds eight servers: a new one of the same name takes
    # the slot back and, stopped in order, frees it.
    local again
    JACK_NO_AUDIO_RESERVATION=1 jackd -n "$name" -d dummy >/dev/null 2>&1 &
    again=$!
    JACK_DEFAULT_SERVER=$name until_ok 100 jack_lsp
    kill -TERM "$again" 2>/dev/null
    wait "$again" 2>/dev/null
  fi
  # What a JACK server's clients leave in /dev/shm when it goes first.
  rm -f /dev/shm/jack_sem.*_"${name}"_* /dev/shm/jack_"${name}"_*
}

fail() {
  echo "$1" >&2
  stop_dir "$dir"
  exit 1
}

need() {
  local tool
  for tool in "${@:2}"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (package $1)"
  done
}

# until TRIES COMMAND...: true once COMMAND succeeds, polling every 50 ms.
until_ok() {
  local tries=$1 i
  shift
  for i in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

# detach COMMAND...: starts COMMAND in the background in a session of its
# own, as a desktop's servers run; $! is its PID. The kernel shares CPU time
# between sessions first (autogroup): in the caller's session the servers'
# threads that are not real-time (the PulseAudio servers read the player's
# sound on theirs) shared one session's time with the test, the player and
# the recorder, while every busy program in another session got as much
# again. setsid forks, leaving $! the wrong process, only when it leads a
# process group, which a job of a shell without job control never does.
detach() {
  setsid "$@" &
}

# started PID NAME: fails unless PID comes to lead a session of its own,
# then gives that session the nice level the servers give their own main
# threads (-11, PipeWire's and PulseAudio's default), which across sessions
# counts for nothing. Without the right to raise priority it stays at 0.
started() {
  # shellcheck disable=SC2016
  if ! until_ok 100 sh -c '[ "$(ps -o sid= -p "$1" | tr -d " ")" = "$1" ]' sh "$1"; then
    kill -0 "$1" 2>/dev/null || fail "$2 (PID $1) ended at once: $(tail -c 400 "$dir"/*.log 2>/dev/null | tr '\n' ' ')"
    fail "$2 (PID $1) did not start in a session of its own"
  fi
  echo -11 >"/proc/$1/autogroup" 2>/dev/null || true
}

if [ "$1" = stop ]; then
  # The servers are in sessions of their own, out of reach of a Ctrl-C at
  # the terminal: a stop cut short would leave them running.
  trap '' INT TERM HUP
  stop_dir "$2"
  exit 0
fi

system=$1
dir=$2
rate=${3:-44100}
channels=${4:-2}
format=${5:-s16le}
positions=front-left,front-right,rear-left,rear-right,front-center,lfe,side-left,side-right
map=
[ "$channels" -gt 2 ] && map=" channel_map=$(echo "$positions" | cut -d, -f1-"$channels")"
mkdir -p "$dir"
chmod 700 "$dir"
: >"$dir/pids"
: >"$dir/env"
trap 'fail "interrupted"' INT TERM HUP

# A PipeWire desktop has no PulseAudio (scripts/setup.sh): PipeWire's
# PulseAudio server, with the same null sink, stands in for it.
if [ "$system" = pulse ] && ! command -v pulseaudio >/dev/null && command -v pipewire-pulse >/dev/null; then
  system=pipewire
fi

case $system in
pulse)
  need pulseaudio-utils pactl
  need pulseaudio pulseaudio
  # norewinds=1: otherwise the monitor misses the start of each stream.
  # exit-idle-time=-1: otherwise the server quits after 20 s without a client.
  # enable-memfd=no: see scripts/run-tests.sh.
  XDG_RUNTIME_DIR=$dir HOME=$dir detach pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --enable-memfd=no \
    --log-target=stderr \
    --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    --load="module-null-sink sink_name=testsink rate=$rate channels=$channels format=$format$map norewinds=1" \
    >"$dir/pulse.log" 2>&1
  echo $! >>"$dir/pids"
  started "$!" pulseaudio
  echo "PULSE_SERVER=unix:$dir/native" >"$dir/env"
  PULSE_SERVER=unix:$dir/native until_ok 100 pactl info ||
    fail "the PulseAudio server did not answer within 5 s: $(tail -c 400 "$dir/pulse.log" | tr '\n' ' ')"
  ;;
pipewire)
  need pipewire pipewire
  need pipewire-pulse pipewire-pulse
  need wireplumber wireplumber
  need pulseaudio-utils pactl
  need dbus dbus-daemon
  # The graph runs at our rate, so nothing is resampled on its way to the
  # sink, and in cycles of 2048 frames (46 ms), the longest it allows. The
  # recorder's 20 ms would otherwise bring them down to 512 frames, and a
  # server that misses one 11.6 ms cycle on a busy machine loses those
  # frames to silence, whoever plays.
  # With rates listed, a stream that asks for one of them gets the graph
  # at its rate, and the sink with no rate of its own follows.
  rates=${rate//,/ }
  rate=${rate%%,*}
  sink_rate=" rate=$rate"
  [ "$rates" = "$rate" ] || sink_rate=
  mkdir -p "$dir/config/pipewire/pipewire.conf.d"
  printf 'context.properties = {\n  default.clock.rate = %s\n  default.clock.allowed-rates = [ %s ]\n  default.clock.min-quantum = 2048\n}\n' \
    "$rate" "$rates" >"$dir/config/pipewire/pipewire.conf.d/clock.conf"
  export XDG_RUNTIME_DIR=$dir HOME=$dir XDG_CONFIG_HOME=$dir/config DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
  unset PULSE_SERVER PIPEWIRE_REMOTE
  detach dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$dir/dbus.log" 2>&1
  echo $! >>"$dir/pids"
  started "$!" dbus-daemon
  until_ok 100 test -S "$dir/bus" || fail "the private D-Bus session did not start"
  detach pipewire >"$dir/pipewire.log" 2>&1
  echo $! >>"$dir/pids"
  started "$!" pipewire
  until_ok 100 test -S "$dir/pipewire-0" || fail "pipewire did not start: $(tail -c 400 "$dir/pipewire.log")"
  detach wireplumber >"$dir/wireplumber.log" 2>&1
  echo $! >>"$dir/pids"
  started "$!" wireplumber
  detach pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1
  echo $! >>"$dir/pids"
  started "$!" pipewire-pulse
  export PULSE_SERVER=unix:$dir/pulse/native
  echo "PULSE_SERVER=$PULSE_SERVER" >"$dir/env"
  until_ok 100 pactl info || fail "pipewire-pulse did not answer within 5 s: $(tail -c 400 "$dir/pipewire-pulse.log")"
  # shellcheck disable=SC2086
  pactl load-module module-null-sink sink_name=testsink$sink_rate channels="$channels" format="$format"$map >/dev/null ||
    fail "pipewire-pulse refused the null sink"
  until_ok 100 sh -c 'pactl list short sinks | grep -q testsink' || fail "the null sink did not appear"
  # Refused ("Not supported") until the session manager has made the
  # metadata that holds the default.
  until_ok 100 pactl set-default-sink testsink || fail "pipewire-pulse did not take the null sink as its default"
  ;;
jack)
  need jackd2 jackd jack_lsp
  name=quorvox-$(printf %s "$dir" | md5sum | cut -c1-10)
  JACK_NO_AUDIO_RESERVATION=1 detach jackd -n "$name" -d dummy -r "$rate" >"$dir/jack.log" 2>&1
  echo $! >>"$dir/pids"
  started "$!" jackd
  echo "JACK_DEFAULT_SERVER=$name" >"$dir/env"
  JACK_DEFAULT_SERVER=$name until_ok 100 jack_lsp system:playback_1 ||
    fail "jackd did not answer within 5 s: $(tail -c 400 "$dir/jack.log" | tr '\n' ' ')"
  ;;
*)
  echo "sound-server.sh: no such system: $system (pulse, pipewire or jack)" >&2
  exit 2
  ;;
esac
tail -n 1 "$dir/pids" >"$dir/server"
