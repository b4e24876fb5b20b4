#!/bin/sh
# Runs every libFuzzer target of a fuzz build for a while and fails when one of them finds a crash,
# a leak, a hang or a broken invariant.
#
#   tools/run-fuzzers.sh <build-dir> <seconds-per-target>
#
# The build directory is configured with clang and -DVARNEL_BUILD_FUZZ=ON (see fuzz/CMakeLists.txt).
# The checked-in seeds in fuzz/corpus/<target>/ are read only; what a run learns goes to
# <build-dir>/fuzz-corpus/<target>/ and crash inputs to <build-dir>/fuzz-artifacts/.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 <build-dir> <seconds-per-target>" >&2
    exit 2
fi
build=$1
seconds=$2
here=$(cd "$(dirname "$0")/.." && pwd)
targets="plain_text catalogue_json catalogue_cache learning_files http_date rfc3339 token_reply signin_callback
         math_typesetter ai_files answer_text"
# Targets over the app's floors exist only in a build that has the app (the test command's does).
for target in practice_parser; do
    [ ! -x "$build/fuzz/fuzz_$target" ] || targets="$targets $target"
done

# Recoverable undefined-behaviour reports count as findings too.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen

# Targets run side by side in as few rounds as the processors allow without one target getting less
# than two thirds of a processor (12 targets: one round on 8 processors, six rounds of two on 2);
# each writes its own log.
cpus=$(nproc 2>/dev/null || echo 1)
count=$(echo $targets | wc -w)
rounds=$((count / cpus))
[ "$rounds" -ge 1 ] || rounds=1
jobs=$(((count + rounds - 1) / rounds))
logs="$build/fuzz-logs"
mkdir -p "$logs"

run_target() {
    target=$1
    binary="$build/fuzz/fuzz_$target"
    work="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts"
    mkdir -p "$work" "$artifacts"
    leaks=1
    asan_options=${ASAN_OPTIONS:-}
    # Qt's per-thread font caches are never freed before the leak check, so the typesetter target
    # leaves leaks to its unit tests; a caller's ASAN_OPTIONS would otherwise turn the check back on.
    if [ "$target" = math_typesetter ] || [ "$target" = answer_text ]; then
        leaks=0
        asan_options="${asan_options:+$asan_options:}detect_leaks=0"
    fi
    ASAN_OPTIONS=$asan_options "$binary" -detect_leaks=$leaks -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=16384 \
        -dict="$here/fuzz/dict/$target.dict" -artifact_prefix="$artifacts/${target}-" -print_final_stats=1 \
        "$work" "$here/fuzz/corpus/$target" >"$logs/$target.log" 2>&1
}

for target in $targets; do
    if [ ! -x "$build/fuzz/fuzz_$target" ]; then
        echo "missing $build/fuzz/fuzz_$target: build the fuzz configuration first" >&2
        exit 2
    fi
done

failed=""
set -- $targets
while [ $# -gt 0 ]; do
    batch=""
    while [ $# -gt 0 ] && [ "$(echo $batch | wc -w)" -lt "$jobs" ]; do
        echo "== fuzz_$1 for ${seconds}s"
        (if run_target "$1"; then echo 0; else echo 1; fi) >"$logs/$1.status" &
        batch="$batch $1"
        shift
    done
    wait
    for target in $batch; do
        if [ "$(cat "$logs/$target.status")" != 0 ]; then
            failed="$failed $target"
            tail -n 40 "$logs/$target.log" >&2
        else
            grep -E "^Done " "$logs/$target.log" | sed "s/^/   $target: /"
        fi
    done
done

if [ -n "$failed" ]; then
    echo "fuzzers that found a problem:$failed (inputs in $build/fuzz-artifacts, logs in $logs)" >&2
    exit 1
fi
echo "all fuzzers ran clean"
