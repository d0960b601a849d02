"""Telling the test clips apart in a screenshot: each is one solid colour; the screen is black
while the set is off or warming up, and shows "無訊號" (white words on dark blue) while it is on
with no picture to show."""

# A channel counts as lit above the first and as dark below the second; the mean of a region
# of a solid clip lies far from both, while a region half one picture and half another (a
# change caught mid-frame) is named by neither.
LIT, DARK = 150, 90
# All three channels below this is black, the cover or an empty area.
BLACK = 40


def no_signal(rgb):
    """Whether a mean colour is that of "無訊號", told apart from black and from a blue clip."""
    r, g, b = rgb
    return 100 < b < 170 and b > r + 60 and b > g + 50


def name(rgb):
    """"black", "no signal", "red", "green", "blue" or "other" for a mean (r, g, b) colour,
    0..255."""
    r, g, b = rgb
    if max(r, g, b) < BLACK:
        return "black"
    if no_signal(rgb):
        return "no signal"
    for colour, (lit, *dark) in (("red", (r, g, b)), ("green", (g, r, b)), ("blue", (b, r, g))):
        if lit > LIT and all(d < DARK for d in dark):
            return colour
    return "other"
