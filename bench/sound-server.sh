# Sourced by the playback benchmarks: starts a private PulseAudio server whose
# only sink is a null sink named $1, points the environment at it, and stops
# it when the calling script exits.
d=$(mktemp -d)
chmod 700 "$d"
export XDG_RUNTIME_DIR="$d" HOME="$d" PULSE_SERVER="unix:$d/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=newfile:"$d/pa.log" \
  --load="module-native-protocol-unix socket=$d/native auth-anonymous=1" \
  --load="module-null-sink sink_name=$1 rate=44100 channels=2 format=s16le norewinds=1" &
pa=$!
trap 'kill -TERM $pa 2>/dev/null; wait $pa 2>/dev/null; rm -rf "$d"' EXIT
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
