#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/test-sanitize.sh
# The 32-bit Windows build, checked under Wine.
bash scripts/test-windows.sh
# Fuzzing of composition files, pictures and --set, a bounded time each.
bash scripts/test-fuzz.sh
