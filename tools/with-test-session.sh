#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with a fresh, unlocked GNOME Keyring (a real Secret
# Service) and XDG folders in a temporary directory, so tests never touch the user's own keyring.
#
#   tools/with-test-session.sh <command> [args...]
#
# The command's exit status is passed on. Needs dbus-run-session (package dbus) and
# gnome-keyring-daemon (package gnome-keyring).
set -euo pipefail

if [[ $# -eq 0 ]]; then
    echo "usage: $0 <command> [args...]" >&2
    exit 2
fi

if [[ -z "${VARNEL_TEST_SESSION_INNER:-}" ]]; then
    exec dbus-run-session -- env VARNEL_TEST_SESSION_INNER=1 "$0" "$@"
fi
unset VARNEL_TEST_SESSION_INNER

session_dir="$(mktemp -d "${TMPDIR:-/tmp}/varnel-test-session.XXXXXX")"
cleanup() {
    # gnome-keyring-daemon leaves with the session bus; only our folder is left to remove.
    rm -rf "$session_dir"
}
trap cleanup EXIT

export HOME="$session_dir/home"
export XDG_DATA_HOME="$session_dir/data"
export XDG_CONFIG_HOME="$session_dir/config"
export XDG_CACHE_HOME="$session_dir/cache"
export XDG_STATE_HOME="$session_dir/state"
export XDG_RUNTIME_DIR="$session_dir/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$session_dir" "$XDG_RUNTIME_DIR"

# A new login keyring, created and unlocked with a throw-away password, holding only what the
# tests put there.
keyring_env="$(printf '%s' "varnel-test-keyring" | gnome-keyring-daemon --unlock --components=secrets)"
while IFS='=' read -r name value; do
    [[ "$name" =~ ^GNOME_KEYRING_[A-Z_]+$ ]] && export "$name=$value"
done <<<"$keyring_env"

set +e
"$@"
status=$?
set -e
exit "$status"
