"""A playlist entry only ever names a local file to play. Entries that are addresses, streams,
devices, folders, FIFOs, or files whose content points somewhere else (playlists, HLS, concat
and EDL files, an SDP description) are passed over within a second or so: nothing connects to a
listener, no network socket is opened, no process is started, no FIFO is opened, nothing beside
a played file (its subtitles, its sound, its cover) is read, and the loop goes on to the good
file, which plays."""

import os
import socket
import threading
import time

import reltools
from reltools import harness
from kadrixtest import colours
from kadrixtest.procfs import network_sockets

CLIP_SECONDS = 3.0
PASS_OVER_BOUND = 1.5


class Listener:
    """A TCP listener and a UDP port on 127.0.0.1 that record whoever comes."""

    def __init__(self):
        self.tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.tcp.bind(("127.0.0.1", 0))
        self.tcp.listen(8)
        self.tcp.settimeout(0.1)
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind(("127.0.0.1", 0))
        self.udp.settimeout(0.1)
        self.port = self.tcp.getsockname()[1]
        self.udp_port = self.udp.getsockname()[1]
        self.visits = []
        self._stop = threading.Event()
        self._threads = [threading.Thread(target=self._accept, daemon=True),
                         threading.Thread(target=self._receive, daemon=True)]
        for t in self._threads:
            t.start()

    def _accept(self):
        while not self._stop.is_set():
            try:
                conn, peer = self.tcp.accept()
                self.visits.append(("tcp", peer, conn.recv(200)))
                conn.close()
            except (socket.timeout, OSError):
                pass

    def _receive(self):
        while not self._stop.is_set():
            try:
                data, peer = self.udp.recvfrom(2048)
                self.visits.append(("udp", peer, data[:50]))
            except (socket.timeout, OSError):
                pass

    def close(self):
        self._stop.set()
        for t in self._threads:
            t.join(2)
        self.tcp.close()
        self.udp.close()


class FifoWatch:
    """Notices whenever anybody opens one of the FIFOs for reading: opening a FIFO for writing
    without blocking succeeds only while it has a reader."""

    def __init__(self, paths):
        self.paths = paths
        self.opened = set()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            for path in self.paths:
                try:
                    fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                except OSError:
                    continue
                os.close(fd)
                self.opened.add(path)
            time.sleep(0.01)

    def close(self):
        self._stop.set()
        self._thread.join(2)


class OutsideInput(harness.E2ETest):

    def test_entries_only_name_files(self):
        listener = Listener()
        self.addCleanup(listener.close)
        s = self.session(store={"AutoPlay": "1"})
        url = f"http://127.0.0.1:{listener.port}"
        good = s.clip("good.mp4", seconds=CLIP_SECONDS, colour="lime", sound=False)

        def media(name, text=None, fifo=False):
            path = os.path.join(s.media, name)
            if fifo:
                os.mkfifo(path)
            else:
                with open(path, "w") as f:
                    f.write(text)
            return path

        # What a file would read beside the good clip, were it let to: every one a FIFO.
        beside = [media(n, fifo=True) for n in ("good.srt", "good.ass", "good.mka", "cover.jpg")]
        pipe = media("pipe.mp4", fifo=True)
        edl = f"{url}/edl-entry"
        entries = [
            f"{url}/x",
            "av://lavfi:testsrc",
            "memory://x",
            f"edl://%{len(edl)}%{edl}",
            "-",
            "fd://0",
            "ytdl://x",
            pipe,
            "/dev/zero",
            s.media,
            good + "\0.srt",
            media("m3u.mp4", f"#EXTM3U\n{url}/m3u\n"),
            media("hls.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n"
                             f"{url}/segment.ts\n#EXT-X-ENDLIST\n"),
            media("concat.mp4", f"ffconcat version 1.0\nfile {url}/concat.mp4\n"),
            media("edl.mp4", f"# mpv EDL v0\n{url}/edl-file\n"),
            media("sdp.mp4", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\n"
                             f"m=video {listener.udp_port} RTP/AVP 96\na=rtpmap:96 H264/90000\n"),
            good,
        ]
        good_index = len(entries) - 1
        s.write_playlist(entries)
        fifos = FifoWatch(beside + [pipe])
        self.addCleanup(fifos.close)
        watch = reltools.StoreWatch(s.store_path)
        self.addCleanup(watch.close)
        watch.start()

        s.start()
        pid = s.proc.pid
        kids, net = set(), set()
        shot_colour = None
        deadline = time.monotonic() + 3 * (len(entries) * PASS_OVER_BOUND + CLIP_SECONDS)
        # Watch two rounds of the list: back at the first entry after the good one, and through
        # the bad ones to the good one again.
        while time.monotonic() < deadline:
            kids.update(reltools.children(pid))
            net.update(network_sockets(pid))
            indexes = [int(i) for _, i, _ in watch.samples if i is not None]
            if shot_colour is None and indexes and indexes[-1] == good_index:
                time.sleep(1.0)
                shot_colour = s.player_area_colour()
            if indexes.count(good_index) and indexes[indexes.index(good_index):].count(0) \
                    and indexes[-1] == good_index and shot_colour is not None:
                break
            time.sleep(0.02)
        watch.stop()
        self.assertIsNone(s.proc.poll(), "the program ended")

        self.assertEqual(listener.visits, [])
        self.assertEqual(kids, set(), "processes started by the program")
        self.assertEqual(net, set(), "network sockets of the program")
        self.assertEqual(fifos.opened, set(), "FIFOs opened for reading")

        # Each bad entry was passed over quickly, in order, and the good one played to its end.
        arrived = {}
        for t, i, _ in watch.samples:
            if i is not None:
                arrived.setdefault(int(i), t)
        self.assertIn(good_index, arrived, "the good clip was never reached")
        for i in range(good_index):
            self.assertIn(i, arrived, f"entry {i} ({entries[i]!r}) was never reached")
            dwell = arrived[i + 1] - arrived[i]
            self.assertLess(dwell, PASS_OVER_BOUND, f"entry {i} ({entries[i]!r}) held the set {dwell:.2f} s")
        slowest = max(arrived[i + 1] - arrived[i] for i in range(good_index))
        green = shot_colour
        self.assertEqual(colours.name(green), "green", f"player area {green}")
        print(f"{good_index} entries that name no file to play, each passed over in at most {slowest:.2f} s")


if __name__ == "__main__":
    harness.main()
