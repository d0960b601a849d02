"""The main window's menu commands, chosen by their access keys as a user would."""

import time

from .twips import DIALOG_TITLE

PROGRAM = "alt+p"      # 程式(&P)
FILE_SETTING = "f"     # 檔案設定(&F)...
AUTOSTART = "l"        # 登入時自動啟動(&L)
EXIT = "x"             # 離開(&X)
HELP = "alt+h"         # 說明(&H)
ABOUT = "a"            # 關於(&A)...


def choose(session, menu, item, wid=None):
    """Opens a menu of the main window (wid, or the session's main window) and chooses an item."""
    session.activate(wid or session.menu)
    session.key(menu)
    time.sleep(0.3)
    session.key(item)


def open_settings(session):
    """Opens the file settings dialog; returns its window once it shows."""
    choose(session, PROGRAM, FILE_SETTING)
    dialog = session.window(DIALOG_TITLE)
    session.wait_for(lambda: session.is_viewable(dialog), 5, "the dialog to show")
    time.sleep(0.3)
    return dialog


def exit_program(session, wid=None):
    choose(session, PROGRAM, EXIT, wid)
