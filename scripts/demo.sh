#!/bin/sh
# The demo in one command: builds the app and the demo platform, starts on 127.0.0.1 the OpenID
# Connect server of tools/oidc (the sign-in service) and the demo platform (catalogue and learner
# API, accepting only the tokens that server issued and still holds active) with the demo tutor (a
# stand-in AI provider that answers from the slides it is sent), then the app against them. The app
# trusts the demo's certificate authority for this run only (--trust-authority) and offers the demo
# tutor as a provider preset for this run only; nothing changes system-wide. The servers stop when
# the app quits.
#
# Usage: scripts/demo.sh [app arguments]
# Environment (optional): VARNEL_DEMO_PORT (default 8443), VARNEL_DEMO_SIGNIN_PORT (default 8444),
# VARNEL_DEMO_AI_PORT (default 8445), VARNEL_DEMO_BUILD (build folder, default build-app).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

platform_port=${VARNEL_DEMO_PORT:-8443}
signin_port=${VARNEL_DEMO_SIGNIN_PORT:-8444}
tutor_port=${VARNEL_DEMO_AI_PORT:-8445}
build=${VARNEL_DEMO_BUILD:-build-app}

scripts/install-deps.sh demo

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_BUILD_TESTS=OFF \
        -DVARNEL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target varnel demo-platform
(cd tools/oidc && { [ -d node_modules/oidc-provider ] || npm ci --no-audit --no-fund --loglevel=error; })

# The sign-in redirect address of this build; the sign-in service accepts exactly that one.
scheme=$(sed -n 's/^VARNEL_URL_SCHEME:STRING=//p' "$build/CMakeCache.txt")
scheme=${scheme:-example.varnel.study}
app_id=$(sed -n 's/^VARNEL_APP_ID:STRING=//p' "$build/CMakeCache.txt")
app_id=${app_id:-example.varnel.study}

# The demo's authority and server certificate (kept between runs while valid).
certs="${XDG_CACHE_HOME:-$HOME/.cache}/varnel-demo-platform"
sh tools/make-test-ca.sh "$certs"

# This run's secret between the platform and the sign-in service, in a private folder that goes
# with the run.
run=$(mktemp -d "${TMPDIR:-/tmp}/varnel-demo.XXXXXX")
chmod 700 "$run"
oidc_pid=""
platform_pid=""
cleanup() {
    [ -n "$platform_pid" ] && kill "$platform_pid" 2>/dev/null || true
    [ -n "$oidc_pid" ] && kill "$oidc_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
(umask 077 && od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$run/secret")

# Waits until the log holds the line, or the process has ended.
wait_for() { # <log> <pattern> <pid> <what>
    i=0
    while ! grep -q "$2" "$1" 2>/dev/null; do
        if ! kill -0 "$3" 2>/dev/null || [ $i -ge 300 ]; then
            echo "demo: $4 did not start:" >&2
            cat "$1" >&2
            exit 1
        fi
        i=$((i + 1))
        sleep 0.1
    done
}

# The sign-in service stops when its standard input closes: it reads from a pipe this script holds
# open, so it also ends if the script is killed.
mkfifo "$run/signin-input"
(cd tools/oidc && exec node server.mjs --cert "$certs/server.pem" --key "$certs/server.key" \
    --redirect-uri "$scheme:/oauth/callback" --port "$signin_port" \
    --introspection-secret-file "$run/secret") <"$run/signin-input" >"$run/signin.log" 2>&1 &
oidc_pid=$!
exec 7>"$run/signin-input"
wait_for "$run/signin.log" '^listening ' "$oidc_pid" "the sign-in service (tools/oidc)"

# A short recorded talk for the video player, made here rather than kept in the repository: a
# test picture with a tone, 12 seconds of VP8 and Vorbis in WebM, which the installed GStreamer
# plugins both write and play. Kept between runs beside the certificates.
media="$certs/media"
mkdir -p "$media"
if [ ! -s "$media/talk.webm" ]; then
    gst-launch-1.0 -q webmmux name=mux ! filesink location="$media/talk.webm.part" \
        videotestsrc num-buffers=360 pattern=smpte ! video/x-raw,width=640,height=360,framerate=30/1 \
        ! vp8enc deadline=1 ! queue ! mux. \
        audiotestsrc num-buffers=517 wave=sine freq=440 volume=0.2 ! audio/x-raw,rate=44100 ! audioconvert \
        ! vorbisenc ! queue ! mux. &&
        mv "$media/talk.webm.part" "$media/talk.webm" ||
        { rm -f "$media/talk.webm.part"; echo "demo: no video (GStreamer could not make one)" >&2; }
fi
media_option=""
[ -s "$media/talk.webm" ] && media_option="--media-dir=$media"

"$build/tools/demo-platform" --port "$platform_port" --cert-dir "$certs" $media_option \
    --signin-host "127.0.0.1:$signin_port" --introspection-secret-file "$run/secret" \
    --tutor-port "$tutor_port" >"$run/platform.log" 2>&1 &
platform_pid=$!
wait_for "$run/platform.log" '^Demo tutor ' "$platform_pid" "the demo platform and its tutor"

# The browser hands the sign-in back through the app's own address scheme.
case "$build" in
/*) app="$build/src/app/varnel" ;;
*) app="$root/$build/src/app/varnel" ;;
esac
tools/install-desktop-entry.sh "$app" --app-id "$app_id" --scheme "$scheme" || true

cat <<MESSAGE
Varnel demo
  platform:        https://127.0.0.1:$platform_port (catalogue and learner API)
  sign-in service: https://127.0.0.1:$signin_port
  AI provider:     https://localhost:$tutor_port/v1 (the demo tutor, model demo-tutor)
  Sign in from the account button with the demo learner "learner" and the password
  "correct horse battery staple". Your browser does not know the demo's authority: it warns about
  https://127.0.0.1:$signin_port once; accept the risk for that address (it is this computer).
  The assistant: open a Lernit's slides, choose "Add an AI connection" in the Ask-AI panel (or
  "AI Connections" on the account page, then "Add connection"), pick "Demo provider (this
  computer)" under "On your own computer" and save it: no key, no account. Ask about the slides
  and allow sending to this computer. The demo tutor is no model: it quotes the pages that match
  your question, with page citations, and writes practice questions and deck summaries from them.
  Quitting the app stops the servers.
MESSAGE

status=0
VARNEL_PLATFORM_HOST="127.0.0.1:$platform_port" VARNEL_SIGNIN_HOST="127.0.0.1:$signin_port" \
    VARNEL_DEMO_AI_HOST="localhost:$tutor_port" "$build/src/app/varnel" --trust-authority "$certs/ca.pem" "$@" || status=$?
exit $status
