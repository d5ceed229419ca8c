#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""makearchives.py FOLDER: small update packages, one good and many hostile, for the tests.

Each is FOLDER/NAME.tar.gz over the same little installation: bin/quillaret,
bin/quillaret-cli and share/quillaret/res/data.txt.
"""
import io
import os
import sys
import tarfile

FOLDER = sys.argv[1]
BASE = {
    "bin/quillaret": (b"#!/bin/sh\necho new program\n", 0o755),
    "bin/quillaret-cli": (b"#!/bin/sh\necho new cli\n", 0o755),
    "share/quillaret/res/data.txt": (b"new data\n", 0o644),
}


def info(name, kind=tarfile.REGTYPE, size=0, mode=0o644, link=""):
    entry = tarfile.TarInfo(name)
    entry.type = kind
    entry.size = size
    entry.mode = mode
    entry.linkname = link
    return entry


class Zeros(io.RawIOBase):
    def __init__(self, size):
        self.left = size

    def readinto(self, buffer):
        n = min(len(buffer), self.left)
        buffer[:n] = bytes(n)
        self.left -= n
        return n


def write(name, extra=(), drop=(), modes=None):
    with tarfile.open(os.path.join(FOLDER, name + ".tar.gz"), "w:gz", compresslevel=1) as tar:
        for folder in ("bin", "share", "share/quillaret", "share/quillaret/res"):
            tar.addfile(info(folder + "/", tarfile.DIRTYPE, mode=0o755))
        for path, (data, mode) in BASE.items():
            if path in drop:
                continue
            mode = (modes or {}).get(path, mode)
            tar.addfile(info(path, size=len(data), mode=mode), io.BytesIO(data))
        for entry, data in extra:
            tar.addfile(entry, data)


write("good")
write("setuid", modes={"bin/quillaret-cli": 0o6755, "share/quillaret/res/data.txt": 0o4777})
write("absolute", [(info("/tmp/quillaret-absolute", size=1), io.BytesIO(b"x"))])
write("dotdot", [(info("share/../../escaped", size=1), io.BytesIO(b"x"))])
write("symlink-out", [(info("share/quillaret/res/passwd-link", tarfile.SYMTYPE,
                            link="/etc/passwd"), None)])
write("cli-symlink", [(info("bin/quillaret-cli", tarfile.SYMTYPE, link="/tmp/outside.sh"), None)],
      drop=("bin/quillaret-cli",))
write("hardlink", [(info("share/quillaret/res/passwd", tarfile.LNKTYPE, link="/etc/passwd"),
                    None)])
write("device", [(info("share/quillaret/res/null", tarfile.CHRTYPE), None)])
write("fifo", [(info("share/quillaret/res/data2.txt", tarfile.FIFOTYPE), None)])
write("twice", [(info("bin/quillaret", size=1, mode=0o755), io.BytesIO(b"x"))])
write("no-cli", drop=("bin/quillaret-cli",))
write("no-data", drop=("share/quillaret/res/data.txt",))
# Far more than 20 times the archive once unpacked.
write("bomb", [(info("share/quillaret/res/zeros", size=64 << 20), Zeros(64 << 20))])
with open(os.path.join(FOLDER, "good.tar.gz"), "rb") as f:
    whole = f.read()
with open(os.path.join(FOLDER, "truncated.tar.gz"), "wb") as f:
    f.write(whole[: len(whole) // 2])
with open(os.path.join(FOLDER, "garbage.tar.gz"), "wb") as f:
    f.write(b"x" * 30000)
