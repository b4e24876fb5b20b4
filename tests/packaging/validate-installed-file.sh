#!/bin/sh
# Checks one file the package installs with the validator made for it, and fails on warnings and
# hints too, not only on errors.
#   validate-installed-file.sh desktop|metainfo FILE
# Exits 77 (skipped) when the validator is not installed; with CI=true that fails instead.
set -eu
kind=$1
file=$2
case "$kind" in
desktop) program=desktop-file-validate package=desktop-file-utils ;;
metainfo) program=appstreamcli package=appstream ;;
*) echo "unknown kind $kind" >&2; exit 2 ;;
esac

if ! command -v "$program" >/dev/null 2>&1; then
    echo "$program is missing (Debian package $package; scripts/install-deps.sh test installs it)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi

case "$kind" in
desktop)
    # Exits 0 after warnings and hints: whatever it says is a fault.
    report=$(desktop-file-validate "$file" 2>&1) || { echo "$report"; exit 1; }
    if [ -n "$report" ]; then
        echo "$report"
        exit 1
    fi
    ;;
metainfo)
    # The default app id's top-level name is "example", reserved (RFC 2606) and so unknown to the
    # validator; the build already refuses an id that is not reverse-domain.
    appstreamcli validate --strict --no-net --override=cid-maybe-not-rdns=pedantic "$file"
    ;;
esac
