#!/usr/bin/env bash
# scripts/run-editor opens a copy of the example, never the committed file, unless a map is
# named: a stand-in editor records what it was given and writes to it as a save would.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
committed="$root/examples/canyon01.map"
before=$(sha256sum "$committed" | cut -d' ' -f1)

cat >"$work/editor" <<'STUB'
#!/usr/bin/env bash
printf '%s\n%s\n' "$PWD" "$1" >"$RECORD"
printf 'edited' >>"$1"
STUB
chmod +x "$work/editor"
export ORVANE_EDITOR="$work/editor" RECORD="$work/record" QT_QPA_PLATFORM=offscreen
export XDG_DATA_HOME="$work/data"
fail() { echo "run_editor_test: $*" >&2; exit 1; }

# No map named: the user's copy, made from the example, the editor started in examples/.
"$root/scripts/run-editor" 2>"$work/err"
copy="$work/data/orvane/example/canyon01.map"
[ "$(sed -n 1p "$work/record")" = "$root/examples" ] || fail "not started in examples/"
[ "$(sed -n 2p "$work/record")" = "$copy" ] || fail "opened $(sed -n 2p "$work/record")"
[ "$(sha256sum "$committed" | cut -d' ' -f1)" = "$before" ] || fail "the committed map changed"
cmp -s <(head -c "$(stat -c %s "$committed")" "$copy") "$committed" || fail "not a copy"
grep -q "made a copy of the example to edit: $copy" "$work/err" || fail "did not say where"

# Run again: the same copy, its edits kept, the committed map still untouched.
"$root/scripts/run-editor" 2>"$work/err"
[ "$(sed -n 2p "$work/record")" = "$copy" ] || fail "second run opened another file"
[ "$(tail -c 12 "$copy")" = "editededited" ] || fail "the copy's edits were not kept"
[ "$(sha256sum "$committed" | cut -d' ' -f1)" = "$before" ] || fail "the committed map changed"

# A map named, relative to the caller: that very file.
mkdir "$work/mine"
cp "$committed" "$work/mine/own.map"
(cd "$work/mine" && "$root/scripts/run-editor" own.map 2>/dev/null)
[ "$(sed -n 2p "$work/record")" = "$work/mine/own.map" ] || fail "a named map was not opened"
echo "run_editor_test: ok"
