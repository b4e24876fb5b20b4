#!/bin/sh
# Makes a certificate authority for tests and demos, and a server certificate it signed for
# localhost and 127.0.0.1:
#   <out-dir>/ca.pem  ca.key  server.pem  server.key
# Idempotent: files that exist and stay valid for at least one more day are kept, so several
# test servers of one run (or a demo server started again) share the same authority.
# Only for tests and the demo platform: the keys are unencrypted. The authority can vouch for
# localhost and 127.0.0.1 only (name constraints), so trusting it for the demo platform cannot
# lend its key power over any other site.
set -eu

if [ "$#" -ne 1 ]; then
    echo "usage: $0 <out-dir>" >&2
    exit 2
fi
out=$1
mkdir -p "$out"
cd "$out"

valid() {
    [ -s "$1" ] && openssl x509 -in "$1" -noout -checkend 86400 >/dev/null 2>&1
}

if valid ca.pem && [ -s ca.key ] && valid server.pem && [ -s server.key ]; then
    exit 0
fi

work=$(mktemp -d ./.make-test-ca.XXXXXX)
trap 'rm -rf "$work"' EXIT
umask 077

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/ca.key" -out "$work/ca.pem" -days 825 -subj "/CN=Varnel Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "nameConstraints=critical,permitted;DNS:localhost,permitted;IP:127.0.0.1/255.255.255.255" 2>/dev/null

openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/server.key" -out "$work/server.csr" -subj "/CN=localhost" 2>/dev/null

cat > "$work/server.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EXT

openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
    -out "$work/server.pem" -days 825 -extfile "$work/server.ext" 2>/dev/null

# The keys first, the certificates last: a reader that finds a certificate finds its key.
chmod 600 "$work/ca.key" "$work/server.key"
chmod 644 "$work/ca.pem" "$work/server.pem"
mv -f "$work/ca.key" ca.key
mv -f "$work/server.key" server.key
mv -f "$work/ca.pem" ca.pem
mv -f "$work/server.pem" server.pem
