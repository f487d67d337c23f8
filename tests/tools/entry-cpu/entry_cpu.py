#!/usr/bin/env python3
"""entry_cpu.py <log> <entry> <command>...: runs one CTest entry's command
and appends "<entry> <wall s> <user s> <system s> <exit status>" (tab
separated) to <log>.

The processor time is that of the entry's whole process tree: this process
becomes the tree's subreaper, so children that their parent left behind
(the X server of xvfb-run, the web engine's helpers) are reaped here and
counted too. Those still running 15 s after the command ended are left and
not counted. The command's exit status (or signal) is passed on to CTest."""
import ctypes
import os
import resource
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
LINGER_SECONDS = 15


def reap(command_pid):
    """Waits for the command and then for what it left behind; returns the
    command's wait status."""
    status = None
    deadline = None
    while True:
        try:
            pid, wait_status = os.waitpid(-1, 0 if status is None else os.WNOHANG)
        except ChildProcessError:
            return status
        if pid == 0:
            if time.monotonic() > deadline:
                return status
            time.sleep(0.05)
            continue
        if pid == command_pid:
            status = wait_status
            deadline = time.monotonic() + LINGER_SECONDS


def main():
    log, entry, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.execvp(command[0], command)
    status = reap(pid)
    wall = time.monotonic() - start
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(log, "a", encoding="utf-8") as out:
        out.write(f"{entry}\t{wall:.1f}\t{usage.ru_utime:.1f}\t{usage.ru_stime:.1f}\t{status}\n")
    if os.WIFSIGNALED(status):
        os.kill(os.getpid(), os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
