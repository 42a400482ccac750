#!/usr/bin/env bash
# Runs the ctest suite of one build tree with a private runtime directory.
set -euo pipefail
build=$1
rt=$(mktemp -d)
chmod 700 "$rt"
trap 'rm -rf "$rt"' EXIT
export XDG_RUNTIME_DIR="$rt"
ctest --test-dir "$build" --output-on-failure -j2
