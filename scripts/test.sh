#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test case once
# in a private session (its own D-Bus, a fresh unlocked keyring, XDG folders in a temporary
# directory, offscreen Qt), builds the core, catalogue and learning tests with ThreadSanitizer and
# runs them, then builds the fuzz targets with clang and runs each for a short while.
# Each test case is its own ctest entry; a case whose peer is missing is reported as skipped, and
# with CI=true it fails instead.
# Usage: scripts/test.sh            (as root on a fresh Debian 12 machine, or with the packages present)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== Build with sanitizers"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVARNEL_SANITIZE=ON \
    -DVARNEL_UNITY_BUILD=ON >/dev/null
cmake --build build-test -j"$jobs"

if [ -f tools/oidc/package.json ]; then
    echo "== OpenID Connect test server packages"
    (cd tools/oidc && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ -f tools/sse-peer/package.json ]; then
    echo "== Server-sent-events peer packages"
    (cd tools/sse-peer && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ -f tools/provider-sdk-peer/package.json ]; then
    echo "== Provider SDK peer packages"
    (cd tools/provider-sdk-peer && npm ci --no-audit --no-fund --loglevel=error)
fi

echo "== Tests"
if [ -x tools/with-test-session.sh ]; then
    tools/with-test-session.sh ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 600
else
    ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 600
fi

echo "== ThreadSanitizer: core, catalogue and learning tests"
# The catalogue's network tests stay out: their short time-outs do not hold at ThreadSanitizer's
# speed, and the core's asynchronous tests meet reports where work is handed over through Qt's own
# threads, whose locks ThreadSanitizer cannot see (see tools/tsan.supp).
tsan_tests="core_tests catalogue_tests learning_tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVARNEL_SANITIZE_THREAD=ON \
    -DVARNEL_UNITY_BUILD=ON -DVARNEL_BUILD_APP=OFF -DVARNEL_BUILD_BENCH=OFF -DVARNEL_BUILD_TOOLS=OFF >/dev/null
# shellcheck disable=SC2086 # one target per word
cmake --build build-tsan -j"$jobs" --target $tsan_tests
(
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan.supp"
    pattern="^($(echo $tsan_tests | tr ' ' '|'))\\."
    tools/with-test-session.sh ctest --test-dir build-tsan -R "$pattern" --output-on-failure -j"$jobs" --timeout 600
)

if [ -f fuzz/CMakeLists.txt ]; then
    echo "== Fuzz targets"
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_BUILD_FUZZ=ON -DVARNEL_UNITY_BUILD=ON \
        -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_APP=OFF -DVARNEL_BUILD_BENCH=OFF -DVARNEL_BUILD_TOOLS=OFF >/dev/null
    cmake --build build-fuzz -j"$jobs" --target fuzzers
    tools/run-fuzzers.sh build-fuzz "${VARNEL_FUZZ_SECONDS:-30}"
fi

echo "== All tests passed"
