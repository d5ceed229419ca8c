#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Signs an update package for the version reply.

  sign-update.py --new-key KEYFILE
      makes a key pair: the secret seed goes into KEYFILE (mode 0600, refused if it exists;
      keep it outside the repository), the public key is printed for the build
      (cmake -DQUILLARET_UPDATE_PUBLIC_KEY=...).
  sign-update.py --key KEYFILE --version NUMBER PACKAGE
      prints the version reply: NUMBER,SHA-256 of PACKAGE,signature

The signature is Ed25519 over "quillaret-update 1\\n" NUMBER "\\n" SHA-256 (hex), so it
binds the version to exactly this package. Needs python3-nacl.
"""
import argparse
import base64
import hashlib
import os
import sys

import nacl.signing


def message(version, digest_hex):
    return b"quillaret-update 1\n" + str(version).encode() + b"\n" + digest_hex.encode()


def new_key(path):
    key = nacl.signing.SigningKey.generate()
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "w") as out:
        out.write(base64.b64encode(bytes(key)).decode() + "\n")
    print(base64.b64encode(bytes(key.verify_key)).decode())


def sign(key_path, version, package):
    with open(key_path) as f:
        key = nacl.signing.SigningKey(base64.b64decode(f.read().strip()))
    digest = hashlib.sha256()
    with open(package, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    hex_digest = digest.hexdigest()
    signature = key.sign(message(version, hex_digest)).signature
    print(f"{version},{hex_digest},{base64.b64encode(signature).decode()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--new-key", metavar="KEYFILE")
    parser.add_argument("--key", metavar="KEYFILE")
    parser.add_argument("--version", type=int)
    parser.add_argument("package", nargs="?")
    args = parser.parse_args()
    if args.new_key:
        new_key(args.new_key)
    elif args.key and args.version and args.package:
        if not 0 < args.version < 2**31:
            sys.exit("the version must be a positive 32-bit number")
        sign(args.key, args.version, args.package)
    else:
        parser.error("either --new-key KEYFILE or --key KEYFILE --version N PACKAGE")


if __name__ == "__main__":
    main()
