#!/usr/bin/env bash
# Builds and runs every test: a plain build with warnings as errors, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded suites under
# ThreadSanitizer, and each fuzz target for a short bounded time.
#   tools/test.sh          everything
#   tools/test.sh quick    the plain build only
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
run_ctest() { ctest --test-dir "$1" --output-on-failure -j "$jobs" "${@:2}"; }

tools/build.sh build -DNERVATERM_WERROR=ON
run_ctest build
[ "${1:-}" = quick ] && exit 0

tools/build.sh build-asan -DNERVATERM_WERROR=ON -DNERVATERM_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan

tools/build.sh build-tsan -DNERVATERM_WERROR=ON -DNERVATERM_SANITIZE=thread
# Tests start peers (lrzsz, socat, the virtual board) as child processes; a child of a
# threaded process is allowed to run until it execs. Qt is not built for the checker: what
# its own code does inside (its pooled painting threads among it) is left out.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 ignore_noninstrumented_modules=1 suppressions=$PWD/tests/tsan.supp" \
  run_ctest build-tsan -L threaded

TARGET=fuzzers tools/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DNERVATERM_FUZZ=ON \
  -DNERVATERM_SANITIZE=address,undefined
tests/run-fuzzers.sh build-fuzz "${FUZZ_SECONDS:-20}"
