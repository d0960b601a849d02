"""Makes the README's picture of the set, for scripts/screenshot: the program under Xvfb with a
window manager, auto-play on and a colourful test clip, cropped to its three windows.
Usage: python3 scripts/screenshot.py PROGRAM PICTURE"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Session, ffmpeg  # noqa: E402

MARGIN = 12


def main(program, picture):
    picture = os.path.abspath(picture)
    with Session(program) as s:
        clip = os.path.join(s.media, "testcard.mp4")
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=30",
               "-f", "lavfi", "-i", "sine=frequency=440:duration=30",
               "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
               "-c:a", "aac", "-shortest", clip)
        s.write_playlist([clip])
        s.store_set("AutoPlay", 1)
        s.x("xsetroot", "-solid", "#3b4654")
        s.start()
        time.sleep(4)  # the two-second warm-up, then a moment of the clip

        boxes = [s.frame_geometry(s.menu), s.geometry(s.panel), s.geometry(s.screen)]
        left = min(x for x, _, _, _ in boxes) - MARGIN
        top = min(y for _, y, _, _ in boxes) - MARGIN
        right = max(x + w for x, _, w, _ in boxes) + MARGIN
        bottom = max(y + h for _, y, _, h in boxes) + MARGIN
        shot = s.screenshot()
        s.x("convert", shot, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
            "-strip", picture)
    print(f"screenshot: {picture}")


if __name__ == "__main__":
    main(*sys.argv[1:3])
