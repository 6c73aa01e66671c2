#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: bash scripts/test.sh

The test command: installs every package of scripts/packages/*.list that is missing,
builds into build/ and runs every test (ctest), then the sanitizer build
(scripts/test-sanitize.sh), the Windows build under Wine (scripts/test-windows.sh)
and the fuzzers (scripts/test-fuzz.sh). Takes no options.
HELP
  exit 0
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/test-sanitize.sh
# The 32-bit Windows build, checked under Wine.
bash scripts/test-windows.sh
# Fuzzing of composition files, pictures and --set, a bounded time each.
bash scripts/test-fuzz.sh
