"""The launcher's startup notification ends for every start of the program: the first start's
once its windows show, and that of a later start, which hands its files to the running set
and shows no window of its own (the launcher would otherwise show the program as starting
until it gave up)."""

import os
import queue
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402


class StartupId(harness.E2ETest):
    def watch(self, s):
        """The startup-notification messages sent on the session's display, as they come."""
        watcher = subprocess.Popen([os.environ["KADRIX_STARTUPWATCH"]], env=s.env,
                                   stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (watcher.kill(), watcher.wait(), watcher.stdout.close()))
        self.assertEqual(watcher.stdout.readline().strip(), "ready")
        messages = queue.Queue()
        threading.Thread(target=lambda: [messages.put(line.rstrip("\n")) for line in watcher.stdout],
                         daemon=True).start()
        return messages

    def expect(self, messages, wanted, timeout=10):
        seen = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                seen.append(messages.get(timeout=max(0.01, deadline - time.monotonic())))
            except queue.Empty:
                break
            if seen[-1] == wanted:
                return
        self.fail(f"no {wanted!r} within {timeout} s; seen {seen}")

    def test_each_start_ends_its_notification(self):
        s = self.session()
        s.write_playlist([])
        b = os.path.join(s.media, "b.mp4")
        open(b, "wb").close()
        messages = self.watch(s)
        rows = [
            # which start, the id its launcher gave, the arguments, the message that ends it
            ("the first start", "DESKTOP_STARTUP_ID", "kadrix-first_TIME100", None,
             "remove: ID=kadrix-first_TIME100"),
            ("a later start, handed over", "DESKTOP_STARTUP_ID", "kadrix-second_TIME200", [],
             "remove: ID=kadrix-second_TIME200"),
            ("a later start with a file", "DESKTOP_STARTUP_ID", 'a "quoted" id_TIME300', [b],
             r'remove: ID="a \"quoted\" id_TIME300"'),
            ("a later start from a Wayland launcher", "XDG_ACTIVATION_TOKEN", "token-400", [],
             "remove: ID=token-400"),
        ]
        for name, variable, value, args, message in rows:
            with self.subTest(name):
                env = {k: v for k, v in s.env.items()
                       if k not in ("DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN")}
                env[variable] = value
                if args is None:
                    s.env = env
                    s.start()
                    s.env = {k: v for k, v in env.items() if k != variable}
                else:
                    result = subprocess.run([s.exe, *args], cwd=s.media, env=env, timeout=15,
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                            text=True)
                    self.assertEqual(result.returncode, 0, result.stdout)
                self.expect(messages, message)
        self.assertIsNone(s.proc.poll(), s.output())
        self.assertEqual(len([w for w in s.client_windows() if s.caption(w) == "Velmora"]), 1)


if __name__ == "__main__":
    harness.main()
