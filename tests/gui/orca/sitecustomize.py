# Loaded by Orca's Python at start (the test puts this folder on PYTHONPATH): its debug log is
# written line by line, so a test can wait for what Orca has just said.
import builtins
import os

_target = os.environ.get("ZERBAVO_ORCA_LOG")
_open = builtins.open


def _line_buffered_open(file, mode="r", buffering=-1, *args, **kwargs):
    if _target and file == _target and "b" not in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)


builtins.open = _line_buffered_open
