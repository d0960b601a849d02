"""A FUSE file system of one file whose reads never return, as a network share that stopped
answering: everything else about the file (its name, size, opening it) answers at once.
Run with Debian's own python3, which python3-llfuse belongs to:
    hangfs.py MOUNTPOINT NAME CONTENT_FILE [GATE]
With GATE, a path, reads answer with CONTENT_FILE's bytes, except while GATE exists: then they
wait until it is gone, as a share that stops answering and comes back.
It prints "ready" once mounted and serves until it is killed."""

import errno
import os
import stat
import sys
import threading
import time

import llfuse

FILE_INODE = llfuse.ROOT_INODE + 1


class HangFs(llfuse.Operations):
    def __init__(self, name, content, gate):
        super().__init__()
        self.name, self.size = name, os.path.getsize(content)
        self.content, self.gate = content, gate

    def getattr(self, inode, ctx=None):
        entry = llfuse.EntryAttributes()
        if inode == llfuse.ROOT_INODE:
            entry.st_mode, entry.st_nlink = stat.S_IFDIR | 0o755, 2
        elif inode == FILE_INODE:
            entry.st_mode, entry.st_nlink, entry.st_size = stat.S_IFREG | 0o644, 1, self.size
        else:
            raise llfuse.FUSEError(errno.ENOENT)
        entry.st_ino = inode
        entry.st_uid, entry.st_gid = os.getuid(), os.getgid()
        entry.attr_timeout = entry.entry_timeout = 300
        return entry

    def lookup(self, parent, name, ctx=None):
        if parent == llfuse.ROOT_INODE and name == self.name:
            return self.getattr(FILE_INODE)
        raise llfuse.FUSEError(errno.ENOENT)

    def opendir(self, inode, ctx):
        return inode

    def readdir(self, fh, offset):
        if offset == 0:
            yield self.name, self.getattr(FILE_INODE), 1

    def open(self, inode, flags, ctx):
        return inode

    def read(self, fh, offset, size):
        if self.gate is None:
            threading.Event().wait()  # never answers
        while os.path.exists(self.gate):
            time.sleep(0.05)
        with open(self.content, "rb") as f:
            f.seek(offset)
            return f.read(size)

    def release(self, fh):
        pass

    def flush(self, fh):
        pass


def main():
    mountpoint, name, content = sys.argv[1:4]
    gate = sys.argv[4] if len(sys.argv) > 4 else None
    fs = HangFs(os.fsencode(name), content, gate)
    options = set(llfuse.default_options)
    options.update({"fsname=hangfs", "ro"})
    options.discard("default_permissions")
    llfuse.init(fs, mountpoint, options)
    print("ready", flush=True)
    try:
        llfuse.main(workers=16)
    finally:
        llfuse.close(unmount=False)


if __name__ == "__main__":
    main()
