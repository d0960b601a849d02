"""The program's windows are laid out in twips, 15 to a pixel at 96 dpi; these are the places
the tests click and look at, in twips of a window's client area."""

TWIPS_PER_PIXEL = 15


def to_pixels(twips):
    return round(twips / TWIPS_PER_PIXEL)


def rect_pixels(rect):
    """(left, top, width, height) in twips to pixels."""
    return tuple(to_pixels(v) for v in rect)


# The file settings dialog: its frame at 75, 75 holds the list and its buttons.
DIALOG_TITLE = "檔案設定"
DIALOG_LIST = (75 + 150, 75 + 525, 4890, 2040)
DIALOG_KILL = (75 + 4275, 75 + 2625, 690, 315)
DIALOG_AUTOPLAY = (150, 3375, 3465, 240)
DIALOG_OK = (2925, 3750, 1140, 315)
DIALOG_CANCEL = (4125, 3750, 1140, 315)

# The panel's power switch.
PANEL_SWITCH_OFF = (525, 1575, 390, 315)
PANEL_SWITCH_ON = (525, 1875, 390, 315)
# The speaker's picture, which no click area covers: a click there works nothing.
PANEL_SPEAKER = (1875 + 390, 375 + 337)
