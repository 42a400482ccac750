#!/usr/bin/env bash
# The menu entry, the AppStream metadata and the manual page as built pass
# their validators: desktop-file-validate, appstreamcli (no network), and
# groff with every warning on.
# Usage: data_valid.sh SOURCE_DIR BUILD_DIR
set -u
src=$1 build=$2
fail=0
check() {
  local what=$1; shift
  local out rc
  out=$("$@" 2>&1); rc=$?
  # appstreamcli ends a clean run with a success line; anything else is a finding.
  out=$(printf '%s\n' "$out" | grep -v -e '^$' -e 'Validation was successful')
  if [ "$rc" -ne 0 ] || [ -n "$out" ]; then
    echo "$what: exit code $rc"; printf '%s\n' "$out"
    fail=1
  fi
}
check "desktop entry" desktop-file-validate "$src/data/org.quorvox.Quorvox.desktop"
check "AppStream metadata" appstreamcli validate --no-net "$build/data/org.quorvox.Quorvox.metainfo.xml"
check "manual page" groff -man -ww -z -Tutf8 "$build/data/quorvox.1"
exit $fail
