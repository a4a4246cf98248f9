#!/usr/bin/env bash
# orvane-cli.exe under Wine with a real console: run inside a pseudo-terminal (script), Wine gives
# the program console handles, and what the console shows comes back as UTF-8. From a folder named
# "Zoë 地图", with a map whose stored name is "Zo" and the byte 0xEB (ë in code page 1252), the
# console must show every text as the file system spells it, whatever its code page (437 here);
# a standard output redirected to a file must get the same bytes as with no console at all.
# Usage: console_test.sh WINDOWS_CLI WINE_RUN WINE_PREFIX EXAMPLES_DIR
# Exits 77 (skipped) when Wine's ANSI code page is not 1252, for which the name is written.
set -euo pipefail
cli=$1 wine_run=$2 prefix=$3 examples=$4
export LANG=C.UTF-8 LC_ALL=C.UTF-8  # the terminal's side of the console speaks UTF-8

acp=$("$wine_run" "$prefix" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP |
  tr -d '\r' | awk '$1 == "ACP" { print $3 }')
if [ "$acp" != 1252 ]; then
  echo "console_test: the ANSI code page is ${acp:-unknown}, not 1252; skipped" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/Zoë 地图"
mkdir -p "$folder/sub"
python3 - "$examples/canyon01.map" "$folder/zoe.map" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
name = b'Zo\xeb'
data[32:96] = name + bytes(64 - len(name))  # the stored name; the body is left as it is
open(sys.argv[2], 'wb').write(data)
EOF
cp "$folder/zoe.map" "$folder/sub/zoe.map"
cp "$examples/canyon01.ini" "$folder/Zoë.ini"
# The folder as the Windows program spells it.
windows_folder="Z:$(printf '%s' "$folder" | tr / '\\')"

# console DIR OUT ARGS...: runs the tool in DIR inside a pseudo-terminal (wide enough that no line
# wraps) and writes what the terminal showed to OUT, without the console's control sequences and
# carriage returns. With ORVANE_STDOUT set, standard output goes to that file instead.
console() {
  local dir=$1 out=$2
  shift 2
  {
    printf 'stty cols 400 rows 50 2>/dev/null\ncd %q\n' "$dir"
    printf '%q ' "$wine_run" "$prefix" "$cli" "$@"
    if [ -n "${ORVANE_STDOUT:-}" ]; then printf '>%q' "$ORVANE_STDOUT"; fi
    printf '\n'
  } >"$work/run.sh"
  script -qec "bash $work/run.sh" /dev/null </dev/null >"$out.raw"
  python3 - "$out.raw" "$out" <<'EOF'
import re, sys
data = open(sys.argv[1], 'rb').read()
data = re.sub(rb'\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r', b'', data)
open(sys.argv[2], 'wb').write(data)
EOF
}

failed=0
expect_line() {  # FILE LINE WHAT
  if ! grep -qxF -- "$2" "$1"; then
    echo "console_test: $3: no line \"$2\"; the console showed:" >&2
    cat "$1" >&2
    failed=1
  fi
}

# Both streams on the console: the stored name and the path in their own characters.
console "$folder" "$work/info" info zoe.map
expect_line "$work/info" "name: Zoë" "info on the console"
expect_line "$work/info" "catalogue: $windows_folder\\Zoë.ini" "info on the console"

# A diagnostic on the console names the map by its characters, the paths looked in too.
console "$folder/sub" "$work/missing" info zoe.map
expect_line "$work/missing" \
  "orvane-cli: no catalogue for the map \"Zoë\"; looked for $windows_folder\\sub\\Zoë.ini" \
  "a diagnostic on the console"
expect_line "$work/missing" "catalogue: -" "info without a catalogue"

# Standard output to a file while standard error is the console: the file gets the bytes it
# gets with no console at all (the stored name as stored, the path in UTF-8).
ORVANE_STDOUT="$work/redirected.out" console "$folder/sub" "$work/redirected" info zoe.map
(cd "$folder/sub" && "$wine_run" "$prefix" "$cli" info zoe.map) >"$work/plain.out" 2>"$work/plain.err"
if ! cmp -s "$work/redirected.out" "$work/plain.out"; then
  echo "console_test: a redirected standard output differs from one with no console:" >&2
  diff <(od -c "$work/plain.out") <(od -c "$work/redirected.out") >&2 || true
  failed=1
fi
if ! LC_ALL=C grep -qa $'^name: Zo\xeb$' "$work/plain.out"; then
  echo "console_test: a redirected standard output lost the stored name's byte:" >&2
  od -c "$work/plain.out" >&2
  failed=1
fi
expect_line "$work/redirected" \
  "orvane-cli: no catalogue for the map \"Zoë\"; looked for $windows_folder\\sub\\Zoë.ini" \
  "a diagnostic on the console beside a redirected result"
exit $failed
