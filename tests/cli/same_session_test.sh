#!/usr/bin/env bash
# orvane-cli.exe under Wine against the Linux build on the README's example session: every
# command's standard output, standard error and exit status, and every file it writes, must be
# the same byte for byte. Each tool works in its own copy of the examples; the only differences
# allowed are how the catalogue's path is spelled (Z:\...\ under Wine, /.../ on Linux) and the
# system's own text for a missing file, which are translated before comparing.
# Usage: same_session_test.sh LINUX_CLI WINDOWS_CLI WINE_RUN WINE_PREFIX EXAMPLES_DIR
set -euo pipefail
linux_cli=$1 windows_cli=$2 wine_run=$3 prefix=$4 examples=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in linux windows; do
  mkdir "$work/$side"
  cp "$examples/canyon01.map" "$examples/canyon01.ini" "$work/$side/"
  sed -e 's/0x0004F1C0,/0x0004F1C0 ,/' -e 's/Rover=0x/Rover=0X/' "$examples/canyon01.ini" \
    >"$work/$side/typo.ini"
done
# The Windows spelling of the Windows side's directory, as the tool prints it.
windows_dir="Z:$(printf '%s' "$work/windows" | tr / '\\')\\"

run() {
  local side=$1 step=$2
  shift 2
  local status=0
  if [ "$side" = linux ]; then
    (cd "$work/linux" && "$linux_cli" "$@") >"$work/$side.$step.out" 2>"$work/$side.$step.err" ||
      status=$?
  else
    (cd "$work/windows" && "$wine_run" "$prefix" "$windows_cli" "$@") \
      >"$work/$side.$step.out" 2>"$work/$side.$step.err" || status=$?
    for stream in out err; do
      python3 - "$work/$side.$step.$stream" "$windows_dir" "$work/linux/" <<'EOF'
import sys
path, windows_dir, linux_dir = sys.argv[1:]
data = open(path, 'rb').read()
# The system's own text for the one error the session meets.
data = data.replace(b': File not found\n', b': No such file or directory\n')
# JSON strings double every backslash.
data = data.replace(windows_dir.replace('\\', '\\\\').encode(), linux_dir.encode())
data = data.replace(windows_dir.encode(), linux_dir.encode())
open(path, 'wb').write(data)
EOF
    done
  fi
  echo "$status" >"$work/$side.$step.status"
}

steps=(
  "info canyon01.map"
  "info canyon01.map --json"
  "items canyon01.map"
  "set canyon01.map -o edited.map --compress|[Weapons] Carbine=[Vehicles] Rover|[Spawn Points] North=[Equipment] Medkit"
  "items edited.map --json"
  "set canyon01.map -o edited.map|[Weapons] Rifle=[Vehicles] Rover"
  "check canyon01.ini --map canyon01.map"
  "check typo.ini"
  "set canyon01.map -o after.map|[Weapons] Sidearm=[Vehicles] Rover"
  "diff canyon01.map after.map"
  "find after.map 0x00B20001 --aligned"
  "expand canyon01.map plain.map"
  "compress plain.map again.map"
  "info plain.map"
  "items missing.map"
  "set canyon01.map -o rovers.map --compress|[Weapons] Carbine=[Vehicles] Rover"
  "patch make canyon01.map rovers.map -o rovers.orvpatch --title|Rovers instead of carbines"
  "patch show rovers.orvpatch"
  "patch check canyon01.map rovers.orvpatch"
  "patch apply canyon01.map rovers.orvpatch -o modded.map --compress"
  "patch apply modded.map rovers.orvpatch -o back.map --reverse --json"
)

failed=0
for i in "${!steps[@]}"; do
  # Words split at blanks; an EDIT, which holds blanks, follows a "|".
  IFS='|' read -r -a parts <<<"${steps[$i]}"
  read -r -a args <<<"${parts[0]}"
  args+=("${parts[@]:1}")
  run linux "$i" "${args[@]}"
  run windows "$i" "${args[@]}"
  for what in status out err; do
    if ! cmp -s "$work/linux.$i.$what" "$work/windows.$i.$what"; then
      echo "orvane-cli ${steps[$i]}: the $what differs (Linux, then Windows):" >&2
      diff <(od -c "$work/linux.$i.$what") <(od -c "$work/windows.$i.$what") | head -20 >&2 || true
      failed=1
    fi
  done
done

for file in edited.map after.map plain.map again.map rovers.orvpatch modded.map back.map; do
  if [ ! -f "$work/linux/$file" ]; then
    echo "the Linux build wrote no $file" >&2
    failed=1
  elif ! cmp "$work/linux/$file" "$work/windows/$file" >&2; then
    failed=1
  fi
done
# Nothing else was left behind on either side (no temporary files).
if [ "$(cd "$work/linux" && ls -A)" != "$(cd "$work/windows" && ls -A)" ]; then
  echo "the two directories hold different files:" >&2
  diff <(ls -A "$work/linux") <(ls -A "$work/windows") >&2 || true
  failed=1
fi
[ "$failed" -eq 0 ] && echo "same_session_test: ${#steps[@]} commands alike"
exit "$failed"
