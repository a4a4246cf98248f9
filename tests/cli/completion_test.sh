#!/usr/bin/env bash
# The generated bash completion offers the commands and each command's own options, and files
# after an option that takes one.
# Usage: completion_test.sh COMPLETION_FILE
set -euo pipefail
source "$1"
cd "$(mktemp -d)"
touch canyon01.map canyon01.ini

complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _orvane_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

failed=0
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [ "$got" != "$want" ]; then
    echo "completing '$*': got '$got', want '$want'" >&2
    failed=1
  fi
}

expect "info items " orvane-cli i
expect "--catalogue --compress " orvane-cli set --c
expect "--catalogue --help --json " orvane-cli items -
expect "canyon01.ini canyon01.map " orvane-cli items --catalogue can
expect "canyon01.ini canyon01.map " orvane-cli info can
expect "--version " orvane-cli --v
exit $failed
