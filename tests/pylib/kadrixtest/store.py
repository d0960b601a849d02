"""The settings store's shape, which tools and tests rely on: one table of text values under
an application, a section and a key; the program's values are under APP and SECTION."""

APP, SECTION = "Quillmere", "kadrix.exe"

# The table the program makes.
SCHEMA = ("CREATE TABLE IF NOT EXISTS settings(application TEXT NOT NULL, section TEXT NOT NULL, "
          "key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(application, section, key)) WITHOUT ROWID")
