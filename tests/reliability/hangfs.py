"""FUSE file systems that stop answering, as a network share does when its server goes. Run
with Debian's own python3, which python3-llfuse belongs to.

    hangfs.py MOUNTPOINT NAME CONTENT_FILE [GATE]
One file whose reads never return; everything else about it (its name, size, opening it)
answers at once. With GATE, a path, its reads answer with CONTENT_FILE's bytes, except while GATE
exists: then they wait until it is gone, as a share that stops answering and comes back.

    hangfs.py --mirror SOURCE MOUNTPOINT
The folder SOURCE as it stands, read only, nothing cached by the kernel, whose lookups
(LOOKUP, GETATTR, READDIR) stop answering from the moment the test says, one command a line on
standard input:
    hang-name NAME         every lookup of a file or folder of that name
    hang-folder PATH       the folder PATH (relative to SOURCE) and everything in it
    crawl-folder PATH BPS  reads of files in the folder PATH at BPS bytes a second
    release                everything held answers, and nothing more hangs
Each command is answered "ok" once it holds.

Both print "ready" once mounted and serve until they are killed."""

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


class MirrorFs(llfuse.Operations):
    def __init__(self, source):
        super().__init__()
        self.source = source
        self.paths = {llfuse.ROOT_INODE: ""}
        self.inodes = {"": llfuse.ROOT_INODE}
        self.lock = threading.Lock()
        self.names, self.folders, self.crawls = set(), set(), {}
        self.released = threading.Event()
        self.opened = {}  # descriptor -> path

    # --- the test's rules -----------------------------------------------------------------
    def command(self, line):
        words = line.split()
        with self.lock:
            if words[0] == "hang-name":
                self.names.add(words[1])
            elif words[0] == "hang-folder":
                self.folders.add(words[1].strip("/"))
            elif words[0] == "crawl-folder":
                self.crawls[words[1].strip("/")] = int(words[2])
            elif words[0] == "release":
                self.names.clear()
                self.folders.clear()
                self.crawls.clear()
                self.released.set()

    def held(self, path):
        """Whether a lookup of path (relative, "" for the root) must not answer."""
        with self.lock:
            if os.path.basename(path) in self.names:
                return True
            return any(path == f or path.startswith(f + "/") for f in self.folders)

    def hold(self, path):
        if self.held(path):
            self.released.wait()

    def rate(self, path):
        with self.lock:
            for folder, rate in self.crawls.items():
                if path.startswith(folder + "/"):
                    return rate
        return None

    # --- the file system ------------------------------------------------------------------
    def inode_of(self, path):
        with self.lock:
            if path not in self.inodes:
                inode = len(self.paths) + llfuse.ROOT_INODE
                self.inodes[path] = inode
                self.paths[inode] = path
            return self.inodes[path]

    def real(self, path):
        return os.path.join(self.source, path) if path else self.source

    def attributes(self, path):
        try:
            st = os.lstat(self.real(path))
        except OSError as e:
            raise llfuse.FUSEError(e.errno)
        entry = llfuse.EntryAttributes()
        for name in ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_rdev"):
            setattr(entry, name, getattr(st, name))
        entry.st_atime_ns, entry.st_mtime_ns, entry.st_ctime_ns = st.st_atime_ns, st.st_mtime_ns, st.st_ctime_ns
        entry.st_ino = self.inode_of(path)
        entry.st_blksize, entry.st_blocks = 4096, (st.st_size + 511) // 512
        # Nothing cached: every look reaches the server, as it does on a share that checks.
        entry.attr_timeout = entry.entry_timeout = 0
        return entry

    def getattr(self, inode, ctx=None):
        path = self.paths[inode]
        self.hold(path)
        return self.attributes(path)

    def lookup(self, parent, name, ctx=None):
        path = os.path.join(self.paths[parent], os.fsdecode(name)) if self.paths[parent] else os.fsdecode(name)
        if name == b".":
            path = self.paths[parent]
        elif name == b"..":
            path = os.path.dirname(self.paths[parent])
        self.hold(path)
        return self.attributes(path)

    def readlink(self, inode, ctx):
        return os.fsencode(os.readlink(self.real(self.paths[inode])))

    def opendir(self, inode, ctx):
        self.hold(self.paths[inode])
        return inode

    def readdir(self, inode, offset):
        path = self.paths[inode]
        names = sorted(os.listdir(self.real(path)))
        for i, name in enumerate(names[offset:], offset):
            child = os.path.join(path, name) if path else name
            try:
                yield os.fsencode(name), self.attributes(child), i + 1
            except llfuse.FUSEError:
                continue

    def releasedir(self, fh):
        pass

    def open(self, inode, flags, ctx):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise llfuse.FUSEError(errno.EROFS)
        path = self.paths[inode]
        self.hold(path)
        fd = os.open(self.real(path), os.O_RDONLY)
        with self.lock:
            self.opened[fd] = path
        return fd

    def read(self, fh, offset, size):
        with self.lock:
            path = self.opened.get(fh, "")
        rate = self.rate(path)
        if rate:
            # At most a second's worth at a time, each after its second.
            size = min(size, max(1, rate))
        data = os.pread(fh, size, offset)
        if rate:
            time.sleep(len(data) / rate)
        return data

    def release(self, fh):
        with self.lock:
            self.opened.pop(fh, None)
        os.close(fh)

    def flush(self, fh):
        pass

    def statfs(self, ctx):
        st = llfuse.StatvfsData()
        st.f_bsize = st.f_frsize = 4096
        st.f_namemax = 255
        return st


def serve_commands(fs):
    for line in sys.stdin:
        if line.strip():
            fs.command(line.strip())
            print("ok", flush=True)


def mirror():
    source, mountpoint = sys.argv[2:4]
    fs = MirrorFs(os.path.abspath(source))
    options = set(llfuse.default_options)
    # Others may look: the program under test may run as another user.
    options.update({"fsname=hangfs", "ro", "allow_other"})
    options.discard("default_permissions")
    llfuse.init(fs, mountpoint, options)
    threading.Thread(target=serve_commands, args=(fs,), daemon=True).start()
    print("ready", flush=True)
    try:
        llfuse.main(workers=32)
    finally:
        llfuse.close(unmount=False)


def main():
    if sys.argv[1] == "--mirror":
        return mirror()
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
