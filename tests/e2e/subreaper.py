# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs COMMAND... and stays until every process it leaves behind has ended too, as their parent:
# a launcher that starts a program and returns at once (gio launch, say) leaves that program as a
# child of this one, where the test can stop it and nothing outlives the test.
#   subreaper.py COMMAND...
import ctypes
import os
import sys

PR_SET_CHILD_SUBREAPER = 36

if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
    sys.exit(f"subreaper.py: prctl: {os.strerror(ctypes.get_errno())}")
command = os.fork()
if command == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
status = 0
while True:
    try:
        pid, wait_status = os.wait()
    except ChildProcessError:
        break
    if pid == command:
        status = os.waitstatus_to_exitcode(wait_status)
sys.exit(status)
