"""The media the benchmarks play, made with ffmpeg: the 720p clip and item clips of bench/run,
the kinds of content of the fidelity run (a still-ish scene, fast motion, fine grain; H.264,
MPEG-2, HEVC), the two-core clips (1080p60 landscape, 1080x1920 portrait), and the clips that
look like a camera's: a photograph panned under grain in H.264 and in HEVC 10-bit, and a 4K60
HEVC clip as a phone records it."""

import os
import subprocess

import harness

# One key frame in 10 s: the fidelity run sees a whole GOP's drift, as a camera's long GOP
# would show it.
GOP = ["-g", "250", "-keyint_min", "250", "-sc_threshold", "0"]
X265_GOP = ["-x265-params", "keyint=250:min-keyint=250:scenecut=0:log-level=error"]
SOUND = ["-c:a", "aac", "-b:a", "128k", "-shortest"]


def sine(seconds, tone):
    return ["-f", "lavfi", "-i", f"sine=frequency={tone}:duration={seconds}"]


def encode(path, seconds, size, tone, source="testsrc2", rate=25):
    """H.264 (libx264's default preset) and AAC, as a camera or an editor would hand it over."""
    harness.ffmpeg("-f", "lavfi", "-i", f"{source}=size={size}:rate={rate}:duration={seconds}",
                   *sine(seconds, tone), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                   path)
    return path


def duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         stdout=subprocess.PIPE, text=True, check=True).stdout
    return float(out.strip())


def picture(folder):
    """A detailed still: a deep view of the Mandelbrot set, smooth areas beside fine filigree."""
    path = os.path.join(folder, "picture.png")
    if not os.path.exists(path):
        harness.ffmpeg("-f", "lavfi", "-i", "mandelbrot=size=2560x1440:rate=25:start_x=-0.743643887037151:"
                       "start_y=0.13182590420533:start_scale=0.02", "-frames:v", "1", path)
    return path


# The scenes, as filters on the still: a slow zoom (a calm shot), a fast pan (12 px a frame at
# 720p, with a vertical drift), and the slow zoom under strong temporal grain.
SCENES = {
    "still": "zoompan=z='1+0.0006*on':d=1:x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':s=1280x720:fps=25",
    "fast": "scroll=h=0.0096:v=0.003,scale=1280:720,fps=25",
    "grain": "zoompan=z='1+0.0006*on':d=1:x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':s=1280x720:fps=25,"
             "noise=alls=18:allf=t+u",
}

# name: (scene, video codec arguments); all 1280x720 25 fps, 10 s in one GOP, with AAC sound.
# Bitrates as such files are found: x264's and x265's default quality (CRF 23 and 28) capped
# near what a camera writes, MPEG-2 at a broadcast rate.
FIDELITY = {
    "still H.264": ("still", ["-c:v", "libx264", "-crf", "23", "-maxrate", "6M", "-bufsize", "12M", *GOP]),
    "fast H.264": ("fast", ["-c:v", "libx264", "-crf", "23", "-maxrate", "6M", "-bufsize", "12M", *GOP]),
    "grain H.264": ("grain", ["-c:v", "libx264", "-crf", "23", "-maxrate", "6M", "-bufsize", "12M", *GOP]),
    "fast MPEG-2": ("fast", ["-c:v", "mpeg2video", "-b:v", "8M", "-maxrate", "10M", "-bufsize", "8M", "-bf", "2",
                             *GOP]),
    "grain HEVC": ("grain", ["-c:v", "libx265", "-crf", "28", "-maxrate", "4M", "-bufsize", "8M", *X265_GOP]),
}
FIDELITY_SECONDS = 10


def fidelity_clip(folder, name):
    scene, codec = FIDELITY[name]
    path = os.path.join(folder, name.replace(" ", "-").replace(".", "") + (".ts" if "MPEG-2" in name else ".mp4"))
    if not os.path.exists(path):
        harness.ffmpeg("-loop", "1", "-framerate", "25", "-i", picture(folder), *sine(FIDELITY_SECONDS, 440),
                       "-vf", SCENES[scene] + ",format=yuv420p", "-frames:v", str(25 * FIDELITY_SECONDS), *codec,
                       *SOUND, path)
    return path


# Played with the program and mpv pinned to two CPUs, as on a two-core machine.
TWO_CORE_CLIPS = (("p1080_60", "1080p60 H.264"), ("portrait", "1080x1920 portrait H.264"))


def landscape_1080p60(path, seconds):
    """1920x1080 at 60 fps, H.264 as a camera's high-frame-rate mode writes it."""
    harness.ffmpeg("-f", "lavfi", "-i", f"testsrc2=size=1920x1080:rate=60:duration={seconds}", *sine(seconds, 550),
                   "-c:v", "libx264", "-pix_fmt", "yuv420p", "-b:v", "16M", "-maxrate", "20M", "-bufsize", "20M",
                   "-g", "120", *SOUND, path)
    return path


def portrait_1080x1920(path, seconds):
    """1080 wide and 1920 high in its pixels, as a phone held upright records, without rotation
    metadata."""
    harness.ffmpeg("-f", "lavfi", "-i", f"testsrc2=size=1080x1920:rate=30:duration={seconds}", *sine(seconds, 660),
                   "-c:v", "libx264", "-pix_fmt", "yuv420p", "-b:v", "12M", "-maxrate", "16M", "-bufsize", "16M",
                   "-g", "60", *SOUND, path)
    return path


# A photograph from a Debian package (mate-backgrounds, which scripts/setup test installs):
# out-of-focus flowers behind a sharp ladybird and grass, 2560x1600.
PHOTOGRAPH = "/usr/share/backgrounds/mate/nature/LadyBird.jpg"


def photograph():
    if not os.path.exists(PHOTOGRAPH):
        raise RuntimeError(f"{PHOTOGRAPH} is missing: install mate-backgrounds (scripts/setup test)")
    return PHOTOGRAPH


def pan(width, height, grain):
    """The photograph scaled to half again the frame's width, in its own shape, and panned
    across on two slow waves under temporal grain: a hand-held camera's shot of a still scene."""
    big_w, big_h = width * 3 // 2, height * 5 // 3
    return (f"scale={big_w}:{big_h},"
            f"crop={width}:{height}:x='(iw-{width})*(0.5-0.5*cos(t*0.55))':y='(ih-{height})*(0.5-0.5*cos(t*0.37))',"
            f"noise=alls={grain}:allf=t+u")


def _encode_photo(path, seconds, width, height, fps, grain, pix_fmt, codec):
    if os.path.exists(path):
        return path
    # Longer than harness.ffmpeg's bound allows for a 4K clip on a loaded machine.
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-loop", "1", "-framerate", str(fps),
                    "-i", photograph(), *sine(seconds, 440),
                    "-vf", pan(width, height, grain) + f",format={pix_fmt}", "-frames:v", str(fps * seconds),
                    *codec, *SOUND, path], check=True, timeout=900)
    return path


# name: (file, seconds, width, height, fps, grain, pixel format, video codec arguments). A camera's
# long GOP (one key frame in 250 frames) with B-frames, at the rates such files are found.
REAL = {
    "photo H.264": ("photo-h264.mp4", 20, 1920, 1080, 30, 12, "yuv420p",
                    ["-c:v", "libx264", "-crf", "21", "-maxrate", "12M", "-bufsize", "24M", "-bf", "3", *GOP]),
    "photo HEVC 10-bit": ("photo-hevc10.mp4", 20, 1920, 1080, 30, 12, "yuv420p10le",
                          ["-c:v", "libx265", "-preset", "fast", "-b:v", "6M", "-maxrate", "10M", "-bufsize", "20M",
                           "-x265-params", "keyint=250:min-keyint=250:scenecut=0:bframes=4:log-level=error"]),
    # About 28 Mbit/s, 3840x2160 at 60 fps: what a phone's 4K60 mode writes.
    "4K60 HEVC": ("hevc-4k60.mp4", 10, 3840, 2160, 60, 8, "yuv420p",
                  ["-c:v", "libx265", "-preset", "faster", "-b:v", "28M", "-maxrate", "32M", "-bufsize", "56M",
                   "-x265-params", "keyint=120:log-level=error"]),
}


def real_clip(folder, name):
    file, seconds, width, height, fps, grain, pix_fmt, codec = REAL[name]
    return _encode_photo(os.path.join(folder, file), seconds, width, height, fps, grain, pix_fmt, codec)


def real_seconds(name):
    return REAL[name][1]
