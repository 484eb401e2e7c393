# SPDX-License-Identifier: MIT
"""A FUSE file system of one file, pop.wav, whose reads never answer: a
mount that hangs, as a network share does when its server goes away.

    stalling_fs.py MOUNTPOINT MARKER

Runs in the foreground until it is killed. The first read creates the file
MARKER, so that a test knows when a reader is stuck. Needs python3-fuse.
"""

import errno
import os
import stat
import sys
import threading

import fuse

fuse.fuse_python_api = (0, 2)
SIZE = 4096


class StallingFS(fuse.Fuse):
    def __init__(self, marker, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.marker = marker
        self.never = threading.Event()

    def getattr(self, path):
        st = fuse.Stat()
        if path == "/":
            st.st_mode = stat.S_IFDIR | 0o755
            st.st_nlink = 2
        elif path == "/pop.wav":
            st.st_mode = stat.S_IFREG | 0o444
            st.st_nlink = 1
            st.st_size = SIZE
        else:
            return -errno.ENOENT
        return st

    def readdir(self, path, offset):
        for name in (".", "..", "pop.wav"):
            yield fuse.Direntry(name)

    def open(self, path, flags):
        return 0 if path == "/pop.wav" else -errno.ENOENT

    def read(self, path, size, offset):
        with open(self.marker, "w"):
            pass
        self.never.wait()
        return -errno.EIO


def main():
    mountpoint, marker = sys.argv[1], sys.argv[2]
    server = StallingFS(marker, version="%prog " + fuse.__version__, usage=__doc__)
    server.multithreaded = True
    server.parse(["-f", "-o", "auto_unmount", mountpoint], errex=1)
    server.main()


if __name__ == "__main__":
    main()
