"""Telling the test clips apart in a screenshot: each is one solid colour, and the screen is
black while the set is off, warming up or has nothing to play."""

# A channel counts as lit above the first and as dark below the second; the mean of a region
# of a solid clip lies far from both, while a region half one picture and half another (a
# change caught mid-frame) is named by neither.
LIT, DARK = 150, 90
# All three channels below this is black, the cover or an empty area.
BLACK = 40


def name(rgb):
    """"black", "red", "green", "blue" or "other" for a mean (r, g, b) colour, 0..255."""
    r, g, b = rgb
    if max(r, g, b) < BLACK:
        return "black"
    for colour, (lit, *dark) in (("red", (r, g, b)), ("green", (g, r, b)), ("blue", (b, r, g))):
        if lit > LIT and all(d < DARK for d in dark):
            return colour
    return "other"
