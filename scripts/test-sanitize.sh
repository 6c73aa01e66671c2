#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there: memory errors, leaks and
# undefined behaviour all fail the test they happen in. Leaks Mesa keeps for
# the life of the process are suppressed (tests/sanitize/lsan-mesa.supp), ours never.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: bash scripts/test-sanitize.sh

Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
build-asan/ and runs the whole test suite there: memory errors, leaks and undefined
behaviour fail the test they happen in. Takes no options.
HELP
  exit 0
fi
cd "$(dirname "$0")/.."

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXTERA_SANITIZE=ON -DVOXTERA_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"

# allocator_may_return_null: the tests ask for allocations that cannot be
# served and check that the code sees the failure, as it would without ASan.
# intercept_tls_get_addr=0: the leak check's own record of dynamic TLS goes
# stale when a library is unloaded and crashes it; without it the check can
# only report more, never less.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:strict_string_checks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitize/lsan-mesa.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 900
