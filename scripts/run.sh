#!/bin/sh
# Builds the app (optimised) and starts it. Usage: scripts/run.sh [app arguments]
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh run

cmake -S . -B build-app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_BENCH=OFF \
    >/dev/null
cmake --build build-app -j"$(nproc)"

# Registers the app as the handler of its sign-in redirect scheme for this user.
if [ -x tools/install-desktop-entry.sh ]; then
    tools/install-desktop-entry.sh "$(pwd)/build-app/src/app/varnel" || true
fi

exec build-app/src/app/varnel "$@"
