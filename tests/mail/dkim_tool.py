#!/usr/bin/python3
"""DKIM for the tests: makes a key with the openssl command and the DNS TXT record of its public
half, and verifies a message with Debian's python3-dkim, whose dnsfunc serves that record for
the selector query, so no DNS is asked.

  dkim_tool.py make DIRECTORY rsa|rsa-pkcs1|ed25519 [RSA_BITS]   prints the key file and the record file
  dkim_tool.py verify MESSAGE RECORD                   prints True or False
"""
import base64
import os
import subprocess
import sys
from pathlib import Path


def make_key(directory: Path, kind: str, rsa_bits: int = 2048) -> tuple:
    """The key file (mode 0600) and the record file for a new key of `kind` in `directory`."""
    key = directory / f"{kind}.pem"
    record = directory / f"{kind}.txt"
    rsa = kind.startswith("rsa")
    algorithm = ["-algorithm", "RSA", "-pkeyopt", f"rsa_keygen_bits:{rsa_bits}"] if rsa else ["-algorithm", "ED25519"]
    subprocess.run(["openssl", "genpkey", *algorithm, "-out", str(key)], check=True, capture_output=True)
    if kind == "rsa-pkcs1":  # the older "BEGIN RSA PRIVATE KEY" form
        subprocess.run(["openssl", "rsa", "-in", str(key), "-traditional", "-out", str(key)], check=True,
                       capture_output=True)
    os.chmod(key, 0o600)
    der = subprocess.run(["openssl", "pkey", "-in", str(key), "-pubout", "-outform", "DER"], check=True,
                         capture_output=True).stdout
    # RSA publishes the whole public key structure, Ed25519 the bare 32 bytes at its end.
    public = der if rsa else der[-32:]
    record.write_text(f"v=DKIM1; k={'rsa' if rsa else kind}; p={base64.b64encode(public).decode()}")
    return key, record


def verify(message: bytes, record: bytes) -> bool:
    import dkim

    def serve_record(name, timeout=5):
        return record if b"._domainkey." in name else None

    return dkim.verify(message, dnsfunc=serve_record)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        made = make_key(Path(sys.argv[2]), sys.argv[3], *(int(b) for b in sys.argv[4:5]))
        print("\n".join(str(p) for p in made))
    else:
        print(verify(Path(sys.argv[2]).read_bytes(), Path(sys.argv[3]).read_bytes()))
