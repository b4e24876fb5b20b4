#!/bin/sh
# Builds the app in Release and makes its Debian package, varnel_<version>_<arch>.deb, with CPack;
# prints the package's path. The package holds the app, its desktop entry (the handler of the
# sign-in redirect scheme), its icons and its AppStream description, and declares what it needs
# from Debian (cmake/Packaging.cmake). The last line printed is the package's path.
# Usage: scripts/package.sh [extra cmake settings, e.g. -DVARNEL_WEB_HOST=host]
#   (as root on a fresh Debian 12 machine, or with the packages present)
# VARNEL_PACKAGE_BUILD names the build folder (default build-package).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VARNEL_PACKAGE_BUILD:-build-package}

scripts/install-deps.sh package

# The package holds the app alone: tests, tools, benchmarks and fuzz targets stay out of the build.
# Unity batches make the clean build about a third quicker; ccache (when installed) keeps its cache
# outside the clone.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_TOOLS=OFF -DVARNEL_BUILD_BENCH=OFF -DVARNEL_BUILD_FUZZ=OFF \
    -DVARNEL_UNITY_BUILD=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

# The same checks the test command makes, on the files as they go into the package.
app_id=$(sed -n 's/^VARNEL_APP_ID:STRING=//p' "$build/CMakeCache.txt")
tests/packaging/validate-installed-file.sh desktop "$build/packaging/$app_id.desktop"
tests/packaging/validate-installed-file.sh metainfo "$build/packaging/$app_id.metainfo.xml"

packages="$root/$build/packages"
rm -f "$packages"/varnel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(find "$packages" -maxdepth 1 -name 'varnel_*.deb' | head -n 1)
if [ -z "$deb" ]; then
    echo "$0: CPack made no package in $packages" >&2
    exit 1
fi
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
echo "The package, in $packages:"
echo "$deb"
