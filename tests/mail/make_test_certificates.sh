#!/bin/sh
# Makes the certificates of the TLS tests in directory $1 with the openssl command: a test CA
# (ca.pem) and a server certificate it signed for localhost, 127.0.0.1 and ::1 (server.pem,
# server.key); a certificate of the same CA for another name only (othername.pem/.key); one of
# the same CA that names localhost only in its subject's CN, without subjectAltName
# (cnonly.pem/.key); and a second CA with a server certificate for localhost (otherca.pem,
# otherca-server.pem/.key).
set -eu
cd "$1"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
ca() {  # name subject
    key "$1.key"
    openssl req -x509 -new -key "$1.key" -out "$1.pem" -days 3 -subj "$2" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
server() {  # name ca subject names (empty: no subjectAltName)
    key "$1.key"
    openssl req -new -key "$1.key" -out "$1.csr" -subj "$3" 2>/dev/null
    { [ -z "$4" ] || printf 'subjectAltName=%s\n' "$4"; printf 'extendedKeyUsage=serverAuth\n'; } > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 2 -out "$1.pem" \
        -extfile "$1.ext" 2>/dev/null
}
ca ca "/CN=Formgate Test CA"
server server ca "/CN=localhost" "DNS:localhost,IP:127.0.0.1,IP:::1"
server othername ca "/CN=other.test" "DNS:other.test"
server cnonly ca "/CN=localhost" ""
ca otherca "/CN=Another Test CA"
server otherca-server otherca "/CN=localhost" "DNS:localhost,IP:127.0.0.1,IP:::1"
