#!/usr/bin/env bash
# Builds the fuzz programs (tests/fuzz) with clang's libFuzzer, ASan and UBSan
# into build-fuzz/ and runs each for a bounded time (VOXTERA_FUZZ_SECONDS, 25 by
# default), side by side, from the committed seed corpus tests/fuzz/corpus/<target>/.
# A crash, a sanitizer report, a hang (10 s an input) or more than 2 GB of memory
# fails the run and leaves the input in build-fuzz/crashes/<target>/: commit it
# to tests/fuzz/crashes/<target>/, where the replay tests run it from then on.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: [VOXTERA_FUZZ_SECONDS=N] bash scripts/test-fuzz.sh

Builds the fuzz programs (tests/fuzz) with clang's libFuzzer, ASan and UBSan into
build-fuzz/ and runs each side by side from the seed corpus tests/fuzz/corpus/. A
crash, a sanitizer report, a hang or too much memory fails the run and leaves the
input in build-fuzz/crashes/<target>/ (commit it to tests/fuzz/crashes/<target>/).

Environment:
  VOXTERA_FUZZ_SECONDS=N   how long each program runs (default 25)
HELP
  exit 0
fi
cd "$(dirname "$0")/.."
seconds=${VOXTERA_FUZZ_SECONDS:-25}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXTERA_FUZZ=ON \
  -DVOXTERA_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target voxtera_fuzzers

# The programs share clang's sanitizer runtime with the plug-in library they
# load; libFuzzer's link puts the C++ library ahead of it, so it is preloaded
# into them alone (the script's own tools would report their leaks).
asan_runtime=$(clang -print-file-name=libclang_rt.asan-x86_64.so)
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitize/lsan-mesa.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
targets=(composition image set)
declare -A pids
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the committed seeds are only read.
  mkdir -p build-fuzz/corpus/$target build-fuzz/crashes/$target
  LD_PRELOAD=$asan_runtime build-fuzz/bin/fuzz_$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/$target/ build-fuzz/corpus/$target tests/fuzz/corpus/$target \
    >build-fuzz/fuzz_$target.log 2>&1 &
  pids[$target]=$!
done
failed=0
for target in "${targets[@]}"; do
  log=build-fuzz/fuzz_$target.log
  if wait "${pids[$target]}"; then
    stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
    echo "ok    fuzz_$target: $(stat number_of_executed_units) inputs in $seconds s, $(stat new_units_added) new"
  else
    echo "FAIL  fuzz_$target (the input is in build-fuzz/crashes/$target/):"
    grep -v '^#' "$log" | tail -n 40 || true
    failed=1
  fi
done
exit $failed
