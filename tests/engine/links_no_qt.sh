#!/usr/bin/env bash
# The engine, the devices and the engine's test program stand without Qt: no
# Qt library among the program's shared libraries (also those they pull in),
# and no Qt symbol asked for by the program or by any of the libraries.
# Names what it found.
# Usage: links_no_qt.sh PROGRAM LIBRARY...
set -u
program=$1
shift
libraries=("$@")
fail=0

# A Qt class or namespace (QObject::, Qt::) or one of Qt's C-style names.
qt_symbol='(^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z0-9]*|Qt)::|(^|[^A-Za-z0-9_])q(t_|Debug|Warning|Critical|Free|Malloc)'

needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -i qt)
if [ -n "$needed" ]; then
  echo "$program needs:"; printf '  %s\n' $needed; fail=1
fi
loaded=$(ldd "$program" | awk '{print $1}' | grep -i 'libqt')
if [ -n "$loaded" ]; then
  echo "$program loads:"; printf '  %s\n' $loaded; fail=1
fi
for file in "$program" "${libraries[@]}"; do
  symbols=$(nm -C --undefined-only "$file" 2>/dev/null | grep -E "$qt_symbol" | sort -u)
  if [ -n "$symbols" ]; then
    echo "$file asks for Qt symbols:"; printf '%s\n' "$symbols" | head -20; fail=1
  fi
done
[ $fail -eq 0 ] && echo "no Qt in $program or ${libraries[*]}"
exit $fail
