"""What the end-to-end tests, the reliability tests and the benchmark share about the program:
how its pictures are told apart, the bytes of its playlist file, its settings store, its menu
commands and its dialog's geometry, waiting for a condition, and reading a process from /proc.
Nothing here starts the program; tests/e2e/harness.py does that."""
