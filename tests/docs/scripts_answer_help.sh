#!/usr/bin/env bash
# Every script in scripts/ answers --help with a usage line naming it and what it
# does, and does nothing else: the tools a script's work would start are stubs
# here that fail, so a script that ignores --help fails the test at once.
set -euo pipefail
source=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
for tool in apt-get dpkg sudo cmake ctest cpack wine python3 ffmpeg sha256sum; do
  printf '#!/bin/sh\necho "%s was started: the script did its work instead of answering --help" >&2\nexit 97\n' \
    "$tool" >"$stubs/$tool"
  chmod +x "$stubs/$tool"
done
failed=0
for script in "$source"/scripts/*.sh; do
  name=$(basename "$script")
  if ! out=$(cd "$source" && PATH=$stubs:$PATH timeout 20 bash "scripts/$name" --help 2>&1); then
    echo "FAIL: scripts/$name --help failed: $out" >&2
    failed=1
    continue
  fi
  first=$(head -1 <<<"$out")
  if [[ $first != usage:* || $first != *"scripts/$name"* ]]; then
    echo "FAIL: scripts/$name --help does not start with a usage line naming it: $first" >&2
    failed=1
  elif [[ $(grep -c . <<<"$out") -lt 3 ]]; then
    echo "FAIL: scripts/$name --help says no more than its usage: $out" >&2
    failed=1
  fi
done
exit $failed
