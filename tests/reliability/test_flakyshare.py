"""A share that stops answering and comes back, again and again, for minutes: the set goes on
answering and moving on, and every engine it gives up while held in a read is released once the
share answers. Apart from the other stuck files, so that its minutes run beside them. What memory
comes back is measured by bench/stuckmemory.py, never here."""

import sys

import reltools
import test_stuckfiles
from reltools import harness
from kadrixtest import flakyshare, procfs
from test_stuckfiles import ANSWER_BOUND, EXIT_BOUND


class FlakyShare(harness.E2ETest):

    media = test_stuckfiles.StuckFiles.media
    answer_time = test_stuckfiles.StuckFiles.answer_time
    exit_time = test_stuckfiles.StuckFiles.exit_time

    def test_a_share_that_stops_answering_again_and_again(self):
        """150 s of a share whose reads answer for 8 s and are then held for 12: the GUI answers
        throughout, the loop keeps moving, and each engine given up while held in a read is
        released once the share answers, with nothing of the share left open."""
        s = self.session(store={"AutoPlay": "1"})
        s.env["QT_LOGGING_RULES"] = "kadrix.player.debug=true"
        share = flakyshare.Share(self.media(s, "content.mp4", seconds=30))
        self.addCleanup(lambda: share.close(s.proc))
        if not share.ready:
            self.skipTest("FUSE cannot be mounted here")
        s.write_playlist([share.path, s.clip("blue.mp4", seconds=3, colour="blue", sound=False)])
        watch = reltools.StoreWatch(s.store_path)
        self.addCleanup(watch.close)
        watch.start()
        s.start()
        slowest = [0.0]
        ticks = iter(range(10**6))

        def ping():
            # Every other sample: the panel moved away and put back.
            if next(ticks) % 2 == 0:
                answer = self.answer_time(s)
                self.assertIsNotNone(answer, f"the GUI did not answer\n{s.output()[-3000:]}")
                slowest[0] = max(slowest[0], answer)
        samples = flakyshare.episodes(s.proc.pid, share, 150, tick=ping)
        watch.stop()
        self.assertLess(slowest[0], ANSWER_BOUND)
        changes = [t for t, _, _ in watch.samples]
        still = max(b - a for a, b in zip(changes, changes[1:]))
        self.assertLess(still, 15, "LastPos stood still and the item did not change")

        let_go = s.output().count("engine let go")
        self.assertGreaterEqual(let_go, 3, "no engine was given up: the share's reads were never held")
        s.wait_for(lambda: s.output().count("engine released") == let_go, 20,
                   f"the {let_go} engines given up to be released")
        # Once the loop is on its own clip, nothing of the share is open.
        s.wait_for(lambda: s.store_get("LastIndex") == "1" and flakyshare.holds_share(s.proc.pid, share) == 0,
                   45, "the share's file let go while the next item plays")
        rss = [kib for _, _, kib, _, _ in samples]
        print(f"flaky share: {let_go} engines given up and released, GUI answered within "
              f"{slowest[0] * 1000:.0f} ms, LastPos still for at most {still:.1f} s, RSS "
              f"{rss[len(rss) // 10] // 1024}-{max(rss) // 1024} MiB, "
              f"{procfs.rss_kib(s.proc.pid) // 1024} MiB once released", file=sys.stderr)
        took = self.exit_time(s)
        self.assertLess(took, EXIT_BOUND, f"Exit took {took:.2f} s")
        s.start()  # a later start reaches its windows
        took = self.exit_time(s)
        self.assertLess(took, EXIT_BOUND, f"Exit took {took:.2f} s")


if __name__ == "__main__":
    harness.main()
