#!/bin/sh
# Installs the Debian package into a fresh, minimal Debian 12 root the way a learner's apt would
# (with its Recommends) and checks there that the package brought everything the app needs: every
# library resolves, the desktop entry is the handler of the sign-in scheme, the app starts without a
# display and stays up, and a second start hands a sign-in callback to it and leaves.
# Needs root, a Debian mirror and a few minutes: it is not part of the test command.
#
# Usage: scripts/package-check.sh [varnel_<version>_<arch>.deb]
#   Without a file it makes one with scripts/package.sh.
# VARNEL_DEBIAN_MIRROR: the mirror (default: the first bookworm mirror in /etc/apt/sources.list*).
# VARNEL_KEEP_ROOT=1 keeps the root afterwards for a look inside.
set -eu
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    echo "$0: run as root (debootstrap and chroot need it)" >&2
    exit 1
fi

deb=${1:-}
if [ -z "$deb" ]; then
    deb=$(scripts/package.sh | tee /dev/stderr | tail -n 1)
fi
if [ ! -f "$deb" ]; then
    echo "$0: no package at '$deb'" >&2
    exit 1
fi
deb=$(realpath "$deb")
scripts/install-deps.sh package

# The first URI of this machine's apt sources that serves the suite $1, in one-line or deb822 form.
source_uri() {
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v suite="$1" '$1 == "deb" { sub(/\[[^]]*\] */, ""); if ($3 == suite) { print $2; exit } }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$1" 'BEGIN { RS = "" }
            {
                uri = ""; found = 0
                n = split($0, lines, "\n")
                for (i = 1; i <= n; i++) {
                    if (lines[i] ~ /^URIs:/) { split(lines[i], f, /[ \t]+/); uri = f[2] }
                    if (lines[i] ~ /^Suites:/) { m = split(lines[i], s, /[ \t]+/); for (j = 2; j <= m; j++) if (s[j] == suite) found = 1 }
                }
                if (found && uri != "") { print uri; exit }
            }' "$file"
    done
}
mirror=${VARNEL_DEBIAN_MIRROR:-$(source_uri bookworm | head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}
security=$(source_uri bookworm-security | head -n 1)
security=${security:-http://deb.debian.org/debian-security}
echo "Mirror: $mirror (security: $security)"

root=$(mktemp -d /var/tmp/varnel-package-check.XXXXXX)
# The root's own "/": apt's download user must be able to enter it.
chmod 755 "$root"
cleanup() {
    if mountpoint -q "$root/proc"; then
        umount "$root/proc" || umount -l "$root/proc" || true
    fi
    if [ "${VARNEL_KEEP_ROOT:-}" = 1 ]; then
        echo "The root stays at $root"
    elif grep -q " $root/" /proc/mounts; then
        # Never delete through a mount into the machine's own folders.
        echo "$0: something is still mounted under $root; not removing it" >&2
    else
        rm -rf "$root"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== A fresh Debian 12 root in $root"
cache=/var/cache/varnel-package-check
mkdir -p "$cache"
debootstrap --variant=minbase --cache-dir="$cache" bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
    tail -n 30 "$root.debootstrap.log" >&2
    exit 1
}
rm -f "$root.debootstrap.log"
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Nothing a package installs starts a service in here.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"

echo "== apt install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}
in_root apt-get update -q >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" >"$root/tmp/install.log" 2>&1 || {
    tail -n 40 "$root/tmp/install.log" >&2
    exit 1
}
grep -E '^(Setting up varnel|[0-9]+ upgraded)' "$root/tmp/install.log"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

echo "== Libraries"
missing=$(in_root ldd /usr/bin/varnel | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"

echo "== Installed files"
entry=$(in_root dpkg -L varnel | grep '^/usr/share/applications/.*\.desktop$' | head -n 1)
app_id=$(basename "$entry" .desktop)
scheme=$(sed -n 's|^MimeType=x-scheme-handler/\([^;]*\);.*|\1|p' "$root$entry")
echo "App id $app_id, sign-in scheme $scheme"
for file in "$entry" "/usr/share/metainfo/$app_id.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"; do
    [ -f "$root$file" ] || fail "$file is missing"
done
for size in 16 22 24 32 48 64 128 256 512; do
    [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" ] || fail "the ${size}px icon is missing"
done
if grep -q "^x-scheme-handler/$scheme=.*$app_id.desktop" "$root/usr/share/applications/mimeinfo.cache" 2>/dev/null; then
    echo "The desktop lists $app_id.desktop as the handler of $scheme: addresses"
else
    fail "mimeinfo.cache does not list $app_id.desktop for x-scheme-handler/$scheme"
fi

echo "== Start without a display"
# The platform host is a closed port, so nothing leaves the machine. A running app is ended by
# timeout (status 124): that is the pass; any other end is a failure.
mkdir -p "$root/tmp/runtime"
chmod 700 "$root/tmp/runtime"
run_app() {
    in_root env XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen VARNEL_PLATFORM_HOST=127.0.0.1:1 \
        VARNEL_SIGNIN_HOST=127.0.0.1:1 "$@"
}
status=0
run_app timeout 10 varnel >"$root/tmp/first.log" 2>&1 &
first=$!
sleep 4
# The desktop starts the app with the callback address when the browser follows the redirect.
second_status=0
run_app timeout 10 varnel "$scheme:/oauth/callback?code=check&state=check" >"$root/tmp/second.log" 2>&1 ||
    second_status=$?
wait "$first" || status=$?
echo "-- first start's output (ended by timeout: $([ "$status" -eq 124 ] && echo yes || echo "no, status $status"))"
cat "$root/tmp/first.log"
echo "-- second start's output (status $second_status)"
cat "$root/tmp/second.log"
[ "$status" -eq 124 ] || fail "the app did not keep running for 10 s (status $status)"
[ "$second_status" -eq 0 ] || fail "a second start did not hand its callback to the running app (status $second_status)"
if grep -E -i 'error while loading shared libraries|could not (load|find) the qt platform plugin|cannot open shared object' \
    "$root/tmp/first.log" "$root/tmp/second.log"; then
    fail "the app misses a library or plugin"
fi

if [ "$failures" -ne 0 ]; then
    echo "== $failures check(s) failed"
    exit 1
fi
echo "== The package installs and runs in a fresh Debian 12 root"
