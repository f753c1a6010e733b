#!/usr/bin/env bash
# Makes a stand-in set of the five certificates the plug-in gives to Firefox, in DER form
# as cert1.der .. cert5.der in <out>: a 2048-bit self-signed root valid 2010-2030, two
# 1024-bit self-signed roots valid 2003-2023, two 2048-bit CAs issued by the first root;
# all signed with SHA-1. A deployment builds with its own files instead
# (-DPLW_FIREFOX_ROOTS_DIR=<folder with cert1.der .. cert5.der>).
# Usage: make_root_set.sh <out>
set -euo pipefail
out=$(realpath -m "${1:?output folder}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/new"
: > "$work/index.txt"
echo 01 > "$work/serial"
cat > "$work/ca.cnf" <<CNF
[ ca ]
default_ca = plw
[ plw ]
dir = $work
database = $work/index.txt
new_certs_dir = $work/new
serial = $work/serial
default_md = sha1
policy = anything
unique_subject = no
x509_extensions = ca_ext
[ anything ]
commonName = supplied
organizationName = optional
countryName = optional
[ ca_ext ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = unused
CNF

# issue <name> <bits> <subject> <start> <end> [<issuer name>]
issue() {
    local name=$1 bits=$2 subject=$3 start=$4 end=$5 issuer=${6:-}
    openssl genrsa -out "$work/$name.key" "$bits" 2>/dev/null
    openssl req -new -key "$work/$name.key" -subj "$subject" -out "$work/$name.csr" -config "$work/ca.cnf"
    if [ -z "$issuer" ]; then
        openssl ca -batch -config "$work/ca.cnf" -selfsign -keyfile "$work/$name.key" \
            -startdate "$start" -enddate "$end" -in "$work/$name.csr" -out "$work/$name.pem" 2>/dev/null
    else
        openssl ca -batch -config "$work/ca.cnf" -cert "$work/$issuer.pem" -keyfile "$work/$issuer.key" \
            -startdate "$start" -enddate "$end" -in "$work/$name.csr" -out "$work/$name.pem" 2>/dev/null
    fi
    openssl x509 -in "$work/$name.pem" -outform DER -out "$out/$name.der"
}

issue cert1 2048 "/C=CN/O=PLW Test Bank/CN=PLW Test Bank Root CA" 20100101000000Z 20301231235959Z
issue cert2 1024 "/C=CN/O=PLW Test/CN=PLW Test Root 2003 A" 20030101000000Z 20231231235959Z
issue cert3 1024 "/C=CN/O=PLW Test/CN=PLW Test Root 2003 B" 20030101000000Z 20231231235959Z
issue cert4 2048 "/C=CN/O=PLW Test Bank/CN=PLW Test Bank CA 1" 20100101000000Z 20301231235959Z cert1
issue cert5 2048 "/C=CN/O=PLW Test Bank/CN=PLW Test Bank CA 2" 20100101000000Z 20301231235959Z cert1
