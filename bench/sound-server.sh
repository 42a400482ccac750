# Sourced by the playback benchmarks: starts a private sound server of the
# system named by $1 (pulse, pipewire or jack; scripts/sound-server.sh,
# which takes the further arguments: rate, channels, format),
# pulse and pipewire with the null sink "testsink", points the environment at
# it, and stops it when the calling script exits.
d=$(mktemp -d)
chmod 700 "$d"
export XDG_RUNTIME_DIR="$d"
trap '"$root/scripts/sound-server.sh" stop "$d/server"; rm -rf "$d"' EXIT
"$root/scripts/sound-server.sh" "$1" "$d/server" "${@:2}" || exit 1
set -a
source "$d/server/env"
set +a
