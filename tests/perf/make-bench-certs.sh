#!/usr/bin/env bash
# Makes the certificates of the benchmarks with openssl: a CA and 16 RSA-2048 leaves it
# issued (bench01.der .. bench16.der), one key shared by the leaves.
# Usage: make-bench-certs.sh <output folder>
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OPENSSL_CONF=/dev/null

ossl() { openssl "$@" 2>"$work/err" || { cat "$work/err" >&2; return 1; }; }

ossl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ca.key" -out "$work/ca.pem" -days 7300 \
    -subj "/C=CN/O=Example Bank/CN=Example Bank Bench CA" -set_serial 1 -sha256
ossl genrsa -out "$work/leaf.key" 2048
for i in $(seq -w 1 16); do
    ossl req -new -key "$work/leaf.key" -out "$work/leaf.csr" -subj "/C=CN/O=Example Bank/CN=Bench Customer $i"
    ossl x509 -req -in "$work/leaf.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -set_serial "$((100 + 10#$i))" \
        -days 3650 -sha256 -outform DER -out "$out/bench$i.der"
done
