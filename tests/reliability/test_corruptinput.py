"""The real program on damaged or hand-edited input: a store of random bytes is moved aside with
a message and the set starts with defaults, a store of another shape is moved aside the same way, stored
texts no run wrote are read by the start-up's rules, and playlist files of garbage, huge lines,
a hundred thousand lines, stray encodings or CR-only line ends start the set and play what they
name."""

import glob
import os
import random
import sqlite3
import time

import reltools
from reltools import harness
from kadrixtest import colours
from kadrixtest.store import SCHEMA
from kadrixtest.playlist import HEADER as HEADER_TEXT, playlist_bytes

HEADER = HEADER_TEXT.encode("utf-8")


def colour_is(colour, name):
    return colours.name(colour) == name


class CorruptInput(harness.E2ETest):

    def setUp(self):
        self.s = self.session()
        self.red = self.s.clip("red.mp4", seconds=30, colour="red", sound=False)
        self.blue = self.s.clip("blue.mp4", seconds=30, colour="blue", sound=False)
        self.folder = os.path.dirname(self.s.store_path)
        os.makedirs(self.folder, exist_ok=True)

    def fresh(self, playlist_bytes=None, store=None):
        """No program running, no store, the given playlist bytes and stored texts."""
        self.s.kill9()
        for path in glob.glob(os.path.join(self.folder, "*")):
            os.remove(path)
        if playlist_bytes is not None:
            with open(self.s.playlist_path, "wb") as f:
                f.write(playlist_bytes)
        if store:
            db = sqlite3.connect(self.s.store_path)
            db.execute(SCHEMA)
            db.executemany("INSERT INTO settings VALUES(?, ?, ?, ?)",
                           [(reltools.APP, reltools.SECTION, k, v) for k, v in store.items()])
            db.commit()
            db.close()

    def playlist(self, entries):
        return playlist_bytes(entries)

    def running_shows(self, colour, index=None, within=8.0):
        """The program stays up and, past the warm-up, shows the colour (and the store the index)."""
        s = self.s
        reltools.wait_for(lambda: s.proc.poll() is not None or (
            (index is None or s.store_get("LastIndex") == str(index)) and colour_is(s.player_area_colour(), colour)),
            within, f"the screen to show {colour}")
        self.assertIsNone(s.proc.poll(), f"the program ended: {s.output()[-2000:]}")

    def test_store_of_random_bytes_is_moved_aside(self):
        noise = bytes(random.Random(5).randrange(256) for _ in range(8192))
        self.fresh(self.playlist([self.red]))
        with open(self.s.store_path, "wb") as f:
            f.write(noise)
        self.s.start()
        reltools.wait_for(lambda: self.s.store_get("LastIndex") == "0", 10, "the new store's first tick")
        aside = glob.glob(self.s.store_path + ".unreadable-*")
        self.assertEqual(len(aside), 1, os.listdir(self.folder))
        self.assertRegex(os.path.basename(aside[0]), r"\.unreadable-\d{14}$")
        with open(aside[0], "rb") as f:
            self.assertEqual(f.read(), noise)
        self.assertIn("could not be read", self.s.output())
        self.assertIn(aside[0], self.s.output())
        # Defaults: switched off, at the first item, from its start.
        time.sleep(2.5)
        self.assertTrue(colour_is(self.s.player_area_colour(), "black"))
        self.assertEqual(self.s.store_get("LastPos"), "0")

    def test_store_of_another_shape_is_moved_aside(self):
        """A table of the store's name that some other tool made: it is kept aside as it was,
        and the set goes on with a store of its own, told once."""
        self.fresh(self.playlist([self.red]))
        db = sqlite3.connect(self.s.store_path)
        db.execute("CREATE TABLE settings(name TEXT, data BLOB)")
        db.execute("INSERT INTO settings VALUES('AutoPlay', x'01')")
        db.commit()
        db.close()

        def contents(path):
            db = sqlite3.connect(path)
            try:
                return (db.execute("SELECT sql FROM sqlite_master").fetchall(),
                        db.execute("SELECT * FROM settings").fetchall())
            finally:
                db.close()
        before = contents(self.s.store_path)
        self.s.start()
        time.sleep(3.0)
        self.assertIsNone(self.s.proc.poll())
        aside = glob.glob(self.s.store_path + ".unreadable-*")
        self.assertEqual(len(aside), 1)
        self.assertEqual(contents(aside[0]), before)
        self.assertEqual(self.s.store_get("LastPos"), "0")
        # Told once, not at every tick; a byte that is no auto-play text leaves the set off.
        self.assertEqual(self.s.output().count("settings store"), 1, self.s.output()[-2000:])
        self.assertTrue(colour_is(self.s.player_area_colour(), "black"))

    def test_stored_texts_no_run_wrote(self):
        megabyte = "9" * (1 << 20)
        cases = [
            # stored texts, what the set then shows, and the index it is at
            ({"LastIndex": megabyte, "LastPos": megabyte, "AutoPlay": megabyte}, "black", 0),
            ({"LastIndex": "nan", "LastPos": "inf", "AutoPlay": "@Variant(\\0\\0\\0\\x87?\\x80\\0\\0)"}, "black", 0),
            ({"LastIndex": "1", "LastPos": "", "AutoPlay": "1"}, "blue", 1),
            ({"LastIndex": "99999999999", "LastPos": "-5", "AutoPlay": " 1 "}, "red", 0),
            # Past the end of the first item, a place it never had: it plays from its start.
            ({"LastIndex": "0", "LastPos": "1e308", "AutoPlay": "1"}, "red", 0),
        ]
        for stored, colour, index in cases:
            with self.subTest(stored={k: v[:20] for k, v in stored.items()}):
                self.fresh(self.playlist([self.red, self.blue]), stored)
                self.s.start()
                time.sleep(2.5)
                self.running_shows(colour, index)
                pos = self.s.store_get("LastPos")
                self.assertTrue(pos and 0 <= float(pos) <= 30, pos)

    def test_playlist_files_of_garbage(self):
        red = self.red.encode()
        rng = random.Random(9)
        lines = b"".join(b"/f%d#/f%d\r\n" % (i, i) for i in range(100000))
        cases = [
            # No entry read: the set switched on by auto-play says so.
            ("binary noise", bytes(rng.randrange(256) for _ in range(1 << 20)), None, "no signal", 0),
            ("100,000 lines, resumed at the last one read",
             HEADER + b"\r\n" + lines.replace(b"/f32766#/f32766", red + b"#" + red), 32766, "red", 32766),
            # Longer than any path can make it: no entry, and the line after it is read.
            ("one 10 MB line", HEADER + b"\r\n/" + b"a" * (10 << 20) + b"#/missing\r\n" + red + b"#" + red
             + b"\r\n", None, "red", 0),
            ("CR only", HEADER + b"\r/missing#/missing\r" + red + b"#" + red + b"\r", None, "red", 1),
            ("NUL bytes and neither UTF-8 nor Big5",
             HEADER + b"\r\n\xff\xfe\x00\x80#\x80\xff\x00\r\n" + red + b"#" + red + b"\r\n", None, "red", 1),
        ]
        for name, data, resume, colour, index in cases:
            with self.subTest(name):
                store = {"AutoPlay": "1"}
                if resume is not None:
                    store["LastIndex"] = str(resume)
                self.fresh(data, store)
                self.s.start()
                time.sleep(2.5)
                self.running_shows(colour, index)


if __name__ == "__main__":
    harness.main()
