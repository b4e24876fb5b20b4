#!/bin/sh
# Checks the async rules (tools/check-async.sh), builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test case once in a private session (its own D-Bus, a
# fresh unlocked keyring, XDG folders in a temporary directory, offscreen Qt), builds the core,
# catalogue and learning tests with ThreadSanitizer and runs them, and beside them runs each fuzz
# target (built with the sanitizer build) for a short while.
# Each test case is its own ctest entry; a case whose peer is missing is reported as skipped, and
# with CI=true it fails instead. Every phase prints how long it took.
# Usage: scripts/test.sh            (as root on a fresh Debian 12 machine, or with the packages present)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

started=$(date +%s)
phase_name=""
phase_start=0
# Ends the running phase with its time ("== Build with sanitizers: 8m12s") and starts the next.
phase() {
    now=$(date +%s)
    if [ -n "$phase_name" ]; then
        spent=$((now - phase_start))
        printf '== %s: %dm%02ds\n' "$phase_name" $((spent / 60)) $((spent % 60))
    fi
    phase_name=$1
    phase_start=$now
    [ -z "$phase_name" ] || echo "== $phase_name"
}

phase "Install packages"
scripts/install-deps.sh test

phase "Source checks"
# Seconds, not minutes: an include that points up the house (the folders of src/ are its floors, from
# the ground up), a dropped task or a raw QFuture await fails the run before anything is built.
tools/check-layers.sh
tools/check-async.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# ccache (when installed) keeps its cache outside the clone; paths are taken relative to the clone,
# so another clone on the same machine reuses it.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# The test peers' node packages are fetched while the compiler works.
mkdir -p build-test
npm_log="$root/build-test/npm-packages.log"
(
    for tool in oidc sse-peer provider-sdk-peer; do
        if [ -f "tools/$tool/package.json" ]; then
            (cd "tools/$tool" && npm ci --no-audit --no-fund --loglevel=error) || exit 1
        fi
    done
) >"$npm_log" 2>&1 &
npm_pid=$!

# The sanitizer build uses clang: it compiles this code base in about 30 % less time than g++ with
# the same checks (g++ has no function-type check of UBSan either), and the fuzz targets reuse its
# libraries. The ThreadSanitizer build below stays on g++, the compiler the app is released with.
# Benchmarks are Release programs and stay out.
phase "Build with sanitizers"
CC=clang CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DVARNEL_SANITIZE=ON -DVARNEL_UNITY_BUILD=ON -DVARNEL_BUILD_FUZZ=ON -DVARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-test -j"$jobs"

phase "Test peer packages"
if ! wait "$npm_pid"; then
    cat "$npm_log" >&2
    exit 1
fi

# The ThreadSanitizer build (g++, the compiler the app is released with) compiles while the tests run,
# at the lowest priority: the tests spend much of their time waiting for servers, timers and players,
# and the compiler takes the processors they leave idle.
tsan_tests="core_tests catalogue_tests learning_tests"
tsan_log="$root/build-test/tsan-build.log"
(
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVARNEL_SANITIZE_THREAD=ON \
        -DVARNEL_UNITY_BUILD=ON -DVARNEL_BUILD_APP=OFF -DVARNEL_BUILD_BENCH=OFF -DVARNEL_BUILD_TOOLS=OFF &&
        # shellcheck disable=SC2086 # one target per word
        nice -n 19 cmake --build build-tsan -j"$jobs" --target $tsan_tests
) >"$tsan_log" 2>&1 &
tsan_pid=$!
# A red test phase ends the script; the build beside it goes too.
kill_tree() {
    [ -n "$1" ] || return 0
    for child in $(pgrep -P "$1"); do kill_tree "$child"; done
    kill "$1" 2>/dev/null || true
}
trap 'kill_tree "$tsan_pid"; kill_tree "${fuzz_pid:-}"' EXIT

phase "Tests"
# ctest starts the cases that took longest last time first, so that no long case starts at the end
# while the other processors idle; a fresh build has no last time, so it starts from ours.
costs=build-test/Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    cp tests/ctest-costs.txt "$costs"
fi
# Two cases per processor on small machines: most cases spend most of their time waiting for a
# server, a timer, a player or D-Bus, and on two processors this halved the phase (13m44s at one per
# processor, 7m08s at two) with every case still passing. On eight processors the doubling cost
# time instead (6m35s at one per processor, 7m56s at two): the sanitizers' memory traffic wins there.
if [ "$jobs" -le 4 ]; then
    test_jobs=$((jobs * 2))
else
    test_jobs=$jobs
fi
if [ -x tools/with-test-session.sh ]; then
    tools/with-test-session.sh ctest --test-dir build-test --output-on-failure -j"$test_jobs" --timeout 600
else
    ctest --test-dir build-test --output-on-failure -j"$test_jobs" --timeout 600
fi

# The fuzz targets run for a fixed time each, whatever else runs: they start beside the
# ThreadSanitizer tests instead of after them.
fuzz_log="$root/build-test/fuzz-run.log"
tools/run-fuzzers.sh build-test "${VARNEL_FUZZ_SECONDS:-30}" >"$fuzz_log" 2>&1 &
fuzz_pid=$!

phase "ThreadSanitizer: core, catalogue and learning tests (fuzz targets beside them)"
# The catalogue's network tests stay out: their short time-outs do not hold at ThreadSanitizer's
# speed, and the core's asynchronous tests meet reports where work is handed over through Qt's own
# threads, whose locks ThreadSanitizer cannot see (see tools/tsan.supp).
if ! wait "$tsan_pid"; then
    cat "$tsan_log" >&2
    exit 1
fi
(
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan.supp"
    pattern="^($(echo $tsan_tests | tr ' ' '|'))\\."
    tools/with-test-session.sh ctest --test-dir build-tsan -R "$pattern" --output-on-failure -j"$jobs" --timeout 600
)

phase "Fuzz targets (the rest of their time)"
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
trap - EXIT
cat "$fuzz_log"
[ "$fuzz_status" -eq 0 ] || exit "$fuzz_status"

phase ""
total=$(($(date +%s) - started))
printf '== All tests passed: %dm%02ds\n' $((total / 60)) $((total % 60))
