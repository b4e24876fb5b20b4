#!/usr/bin/env bash
# Installs the app's desktop entry for the current user and makes the app the handler of its own
# URL scheme, so that the sign-in service's redirect (<scheme>:/oauth/callback?...) starts the app,
# which hands the URL to the running instance.
#
#   tools/install-desktop-entry.sh <path-to-binary> [--app-id ID] [--scheme SCHEME]
#
# ID and SCHEME default to the build's defaults (VARNEL_APP_ID, VARNEL_URL_SCHEME); pass them when
# the build set others. Writes $XDG_DATA_HOME/applications/<ID>.desktop (default
# ~/.local/share/applications) and its icon as $XDG_DATA_HOME/icons/hicolor/scalable/apps/<ID>.svg,
# and registers the entry with `xdg-mime default`, or, where xdg-utils is not
# installed, in $XDG_CONFIG_HOME/mimeapps.list directly.
set -euo pipefail

usage() {
    echo "usage: $0 <path-to-binary> [--app-id ID] [--scheme SCHEME]" >&2
    exit 2
}

[[ $# -ge 1 ]] || usage
binary="$1"
shift
app_id="example.varnel.study"
scheme=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --app-id) [[ $# -ge 2 ]] || usage; app_id="$2"; shift 2 ;;
    --scheme) [[ $# -ge 2 ]] || usage; scheme="$2"; shift 2 ;;
    *) usage ;;
    esac
done
scheme="${scheme:-$app_id}"

if [[ ! -f "$binary" || ! -x "$binary" ]]; then
    echo "$0: $binary is not an executable file" >&2
    exit 1
fi
binary="$(realpath "$binary")"

# Names end up in file names and in the desktop file: only plain reverse-domain names.
if [[ ! "$app_id" =~ ^[a-z][a-z0-9-]*(\.[a-z0-9-]+)+$ ]]; then
    echo "$0: app id '$app_id' is not a lower-case reverse-domain name" >&2
    exit 1
fi
if [[ ! "$scheme" =~ ^[a-z][a-z0-9+.-]*\.[a-z0-9+.-]+$ ]]; then
    echo "$0: URL scheme '$scheme' is not a lower-case reverse-domain scheme" >&2
    exit 1
fi
# The Exec key has its own quoting rules; paths needing more than plain quotes are refused rather
# than escaped half-right.
if [[ "$binary" =~ [\"\`\$\\%[:cntrl:]] ]]; then
    echo "$0: the path $binary holds characters that a desktop entry cannot quote simply; move the binary" >&2
    exit 1
fi
exec_value="$binary"
[[ "$binary" =~ [[:space:]\'\<\>\~\|\&\;\*\?\#\(\)] ]] && exec_value="\"$binary\""

template="$(dirname "$(realpath "$0")")/../resources/varnel.desktop.in"
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry_name="$app_id.desktop"
mkdir -p "$applications"

tmp="$(mktemp "$applications/.$entry_name.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
while IFS= read -r line || [[ -n "$line" ]]; do
    line="${line//@EXEC@/$exec_value}"
    line="${line//@URL_SCHEME@/$scheme}"
    line="${line//@ICON@/$app_id}"
    printf '%s\n' "$line"
done <"$template" >"$tmp"
chmod 644 "$tmp"
mv -f "$tmp" "$applications/$entry_name"
trap - EXIT

# The icon, by the same name as the entry, where desktops look for an application's icon.
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps"
mkdir -p "$icons"
install -m 644 "$(dirname "$(realpath "$0")")/../resources/images/VarnelMark.svg" "$icons/$app_id.svg"

if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default "$entry_name" "x-scheme-handler/$scheme"
else
    config="${XDG_CONFIG_HOME:-$HOME/.config}"
    mkdir -p "$config"
    list="$config/mimeapps.list"
    touch "$list"
    key="x-scheme-handler/$scheme"
    awk -v key="$key" -v value="$entry_name" '
        BEGIN { section = ""; done = 0 }
        /^\[.*\]$/ {
            if (section == "[Default Applications]" && !done) { print key "=" value; done = 1 }
            section = $0; print; next
        }
        section == "[Default Applications]" && index($0, key "=") == 1 { if (!done) { print key "=" value; done = 1 } next }
        { print }
        END {
            if (!done) {
                if (section != "[Default Applications]") print "[Default Applications]"
                print key "=" value
            }
        }' "$list" >"$list.tmp"
    mv -f "$list.tmp" "$list"
fi
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$applications" || true
fi
echo "Installed $applications/$entry_name as the handler of $scheme: URLs"
