"""The playlist file as the program writes it: a header line, then each entry twice, joined by
"#", every line ending CR LF, in UTF-8."""

HEADER = "Wayvista 模擬器播放清單"


def playlist_bytes(entries):
    """The bytes of a playlist file holding these entries (texts), as the program saves it."""
    return (HEADER + "\r\n" + "".join(f"{e}#{e}\r\n" for e in entries)).encode("utf-8")
