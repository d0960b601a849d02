"""Another local user cannot reach the set. Where XDG_RUNTIME_DIR is unset (su, ssh, cron) the
set keeps its lock and socket in a folder of its user's own; whatever another user puts in the
shared temporary folder, under every name the set might look for there, neither takes the
files of a start, nor holds a start, nor lets a second set run. Two throwaway users play the
user and the other one, so this needs root (as CI runs); it is skipped otherwise."""

import hashlib
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reltools  # noqa: E402,F401  (makes the harness importable)
import harness  # noqa: E402

# Users this test makes carry this comment; one left behind by a run that was killed is
# removed by the next run once none of its processes is left.
MARK = "kadrix test user, removable"

# Run as the other user: puts things in the shared folder and listens on every socket it
# made, writing down whatever a connection brings, which is what a start would hand over.
PLANTER = r'''
import json, os, select, socket, sys
plan = json.loads(sys.argv[1])
listeners = []
for path, kind in plan["plants"]:
    if kind == "socket":
        s = socket.socket(socket.AF_UNIX)
        s.bind(path)
        os.chmod(path, 0o777)
        s.listen(8)
        listeners.append(s)
    elif kind == "lock":  # a lock naming a live process: this one
        with open(path, "w") as f:
            f.write(f"{os.getpid()}\n\n{socket.gethostname()}\n")
        os.chmod(path, 0o666)
    elif kind == "fifo":
        os.mkfifo(path, 0o666)
        os.chmod(path, 0o666)
    elif kind == "file":
        open(path, "w").close()
        os.chmod(path, 0o666)
    elif kind == "folder":
        os.mkdir(path)
        os.chmod(path, 0o777)
    elif kind == "symlink":
        os.symlink(plan["target"], path)
print("ready", flush=True)
while True:
    ready, _, _ = select.select(listeners + [sys.stdin], [], [])
    if sys.stdin in ready and not sys.stdin.read(1):
        break
    for s in ready:
        if s is sys.stdin:
            continue
        conn, _ = s.accept()
        conn.settimeout(2)
        data = b""
        try:
            while data != b"\n" and not data.endswith(b"\n\n"):
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        conn.close()
        with open(plan["log"], "a") as f:
            f.write(repr(data) + "\n")
'''


def sweep_left_users():
    running = set()
    for entry in os.listdir("/proc"):
        try:
            running.add(os.stat(f"/proc/{entry}").st_uid)
        except (FileNotFoundError, ProcessLookupError):
            pass  # a process that has just ended
    for entry in pwd.getpwall():
        if entry.pw_gecos == MARK and entry.pw_uid not in running:
            subprocess.run(["userdel", entry.pw_name], stderr=subprocess.DEVNULL)


class OtherUsers(harness.E2ETest):
    def make_user(self, role):
        name = f"kx{role}{uuid.uuid4().hex[:8]}"
        made = subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir",
                               "/nonexistent", "--shell", "/usr/sbin/nologin", "--comment", MARK,
                               "--user-group", name],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if made.returncode != 0:
            self.skipTest(f"useradd cannot make a throwaway user here: {made.stdout.strip()}")
        self.addCleanup(subprocess.run, ["userdel", name], stderr=subprocess.DEVNULL)
        return pwd.getpwnam(name)

    def setUp(self):
        if os.geteuid() != 0 or not shutil.which("useradd") or not shutil.which("setpriv"):
            self.skipTest("needs root with useradd and setpriv to make two throwaway users")
        sweep_left_users()

    def test_nothing_in_the_shared_folder_reaches_the_set(self):
        victim = self.make_user("u")
        other = self.make_user("o")
        s = self.session(user=victim.pw_uid)
        # The shared temporary folder, as /tmp is: everyone may write, only owners remove.
        shared = tempfile.mkdtemp(prefix="kadrix-shared-")
        self.addCleanup(shutil.rmtree, shared, ignore_errors=True)
        os.chmod(shared, 0o1777)
        notes = tempfile.mkdtemp(prefix="kadrix-other-")
        self.addCleanup(shutil.rmtree, notes, ignore_errors=True)
        os.chown(notes, other.pw_uid, other.pw_gid)
        handed = os.path.join(notes, "handed-over")
        theirs = os.path.join(notes, "theirs")
        s.env.pop("XDG_RUNTIME_DIR", None)
        s.env["TMPDIR"] = shared

        # Every name the set might take in the shared folder: a runtime folder of the user's
        # name, and the lock and the socket directly in it.
        settings = os.path.join(s.config, "Quillmere")
        digest = hashlib.sha256(settings.encode()).hexdigest()[:16]
        flat = os.path.join(shared, f"kadrix-{victim.pw_uid}-{digest}")
        folder = os.path.join(shared, f"runtime-{victim.pw_name}")
        inside = os.path.join(folder, f"kadrix-{victim.pw_uid}-{digest}")
        rows = [
            ("nothing", []),
            ("a listening socket and a lock naming a live process",
             [(flat + ".lock", "lock"), (flat + ".socket", "socket"), (folder, "folder"),
              (inside + ".lock", "lock"), (inside + ".socket", "socket")]),
            ("a listening socket alone",
             [(flat + ".socket", "socket"), (folder, "folder"), (inside + ".socket", "socket")]),
            ("a FIFO", [(flat + ".lock", "fifo"), (folder, "fifo")]),
            ("a plain file", [(flat + ".lock", "file"), (folder, "file")]),
            ("a folder", [(flat + ".lock", "folder"), (folder, "folder")]),
            ("a symbolic link into the other user's folder",
             [(theirs, "folder"), (flat + ".lock", "symlink"), (folder, "symlink")]),
        ]
        s.write_playlist([])
        mine = os.path.join(s.media, "the user's own.mp4")
        open(mine, "wb").close()
        os.chown(mine, victim.pw_uid, victim.pw_gid)
        for name, plants in rows:
            with self.subTest(name):
                for entry in os.listdir(shared):
                    path = os.path.join(shared, entry)
                    (shutil.rmtree if os.path.isdir(path) and not os.path.islink(path)
                     else os.unlink)(path)
                if os.path.exists(handed):
                    os.unlink(handed)
                planter = subprocess.Popen(
                    ["setpriv", f"--reuid={other.pw_uid}", f"--regid={other.pw_gid}",
                     "--clear-groups", sys.executable, "-c", PLANTER,
                     json.dumps({"plants": plants, "log": handed, "target": theirs})],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
                self.addCleanup(lambda p=planter: (p.kill(), p.wait()))
                self.assertEqual(planter.stdout.readline().strip(), "ready")
                try:
                    # The user's start makes the set: it neither hands its files to the other
                    # user's socket nor waits on what is in the way.
                    s.start()
                    # A second start hands its file over to that set: one set, and nothing for
                    # the other user.
                    again = subprocess.Popen(s.as_user + [s.exe, mine], cwd=s.tmp, env=s.env,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    try:
                        code = again.wait(timeout=15)
                    except subprocess.TimeoutExpired:
                        again.kill()
                        again.wait()
                        self.fail("the second start ran a set of its own")
                    self.assertEqual(code, 0)
                    time.sleep(0.5)
                    menus = [w for w in s.client_windows() if s.caption(w) == "Velmora"]
                    self.assertEqual(len(menus), 1, "a second set runs")
                    self.assertIsNone(s.proc.poll(), s.output())
                    self.assertFalse(os.path.exists(handed) and open(handed).read(),
                                     "the other user's socket was handed a start's files")
                    # The lock and the socket are in a folder that is the user's alone.
                    own = [os.path.join(d, f"kadrix-{victim.pw_uid}-{digest}.socket")
                           for d in (folder, os.path.join(settings, "runtime"))]
                    used = [p for p in own if os.path.exists(p)
                            and os.lstat(os.path.dirname(p)).st_uid == victim.pw_uid]
                    self.assertEqual(len(used), 1, f"own sockets {own}")
                    status = os.lstat(os.path.dirname(used[0]))
                    self.assertEqual(status.st_mode & 0o7777, 0o700)
                finally:
                    s.kill9()
                    planter.stdin.close()
                    planter.wait(timeout=5)


if __name__ == "__main__":
    harness.main()
