#!/usr/bin/env bash
# Builds and runs every test: a plain build with warnings as errors, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded suites under
# ThreadSanitizer, and each fuzz target for a short bounded time.
#   tools/test.sh          everything
#   tools/test.sh quick    the plain build only
# The builds follow one another on every core, and the tests of each start as soon as it is
# done, beside the next build: most suites wait on time-outs and peers, not on the cores.
# Each step's output goes to build/test-logs/STEP.log and is printed whole when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
run_ctest() { ctest --test-dir "$1" --output-on-failure -j "$jobs" "${@:2}"; }

tools/build.sh build -DNERVATERM_WERROR=ON
echo "=== plain-build: done after $SECONDS s"
if [ "${1:-}" = quick ]; then
  run_ctest build
  exit 0
fi

logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
# Runs a step with its output in its log, then prints the log (one at a time) and returns
# the step's status.
logged() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" >"$logs/$name.log" 2>&1 || status=$?
  {
    echo "=== $name: exit status $status after $((SECONDS - start)) s"
    cat "$logs/$name.log"
  } | flock "$logs/.print" cat
  return $status
}

asan_tests() { ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan; }
# Tests start peers (lrzsz, socat, the virtual board) as child processes; a child of a
# threaded process is allowed to run until it execs. Qt is not built for the checker: what
# its own code does inside (its pooled painting threads among it) is left out.
tsan_tests() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 ignore_noninstrumented_modules=1 suppressions=$PWD/tests/tsan.supp" \
    run_ctest build-tsan -L threaded
}

# The sanitizer and fuzz builds, each followed by its tests beside the next build. They build
# what their tests run and no more (the suites with what they start; no benchmarks, and under
# ThreadSanitizer only the threaded suites). A failed build waits for the tests already running.
sanitized() {
  local status=0
  TARGET=suites logged asan-build tools/build.sh build-asan -DNERVATERM_WERROR=ON -DNERVATERM_SANITIZE=address,undefined ||
    { wait; return 1; }
  logged asan-tests asan_tests &
  local asan=$!
  TARGET=threaded_suites logged tsan-build tools/build.sh build-tsan -DNERVATERM_WERROR=ON -DNERVATERM_SANITIZE=thread ||
    { wait; return 1; }
  logged tsan-tests tsan_tests &
  local tsan=$!
  TARGET=fuzzers logged fuzz-build tools/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DNERVATERM_FUZZ=ON \
    -DNERVATERM_SANITIZE=address,undefined || { wait; return 1; }
  logged fuzzers tests/run-fuzzers.sh build-fuzz "${FUZZ_SECONDS:-20}" || status=1
  wait "$asan" || status=1
  wait "$tsan" || status=1
  return $status
}

status=0
logged plain-tests run_ctest build &
plain=$!
sanitized || status=1
wait "$plain" || status=1
[ $status -eq 0 ] && echo "=== every step passed" || echo "=== a step failed: see its log above"
exit $status
