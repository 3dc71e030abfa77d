#!/usr/bin/env python3
"""Ends a program with a signal while it writes a result file.

Usage: interrupt.py [--watch <text>] <signal> <command> [argument ...]
       interrupt.py [--watch <text>] PIPE <command> [argument ...]

Runs the command in the current folder with standard input held open (and
never written) and its output discarded.  As soon as a temporary result file
(a name holding ".tmp") appears in the folder, the program is stopped, the
temporary is noted, the signal is sent and the program is let go on.  With
PIPE the output goes into a pipe that this script reads, as a pager or
`head` would, and instead of a signal the reading end is closed: the
program's next write to its output meets a reader that has gone.  A
signal named as ignored-<signal> is ignored from the program's start, as
nohup does with SIGHUP, and then sent.  With --watch only a temporary whose
name holds <text> counts (".lst.tmp": the run list's, say).  Prints
what a shell would show of its end (128 + the signal when the signal ended
it) and which temporary it was writing; "no temporary seen" when the program
ended before writing one.  The folder is watched with inotify, so the
program is stopped within a moment of creating the file.
"""
import ctypes
import os
import select
import signal
import struct
import subprocess
import sys

IN_CREATE = 0x100


def main():
    watch = ".tmp"
    if sys.argv[1] == "--watch":
        watch = sys.argv[2]
        del sys.argv[1:3]
    cut_pipe = sys.argv[1] == "PIPE"
    ignored = sys.argv[1].startswith("ignored-")
    sig = None if cut_pipe else getattr(signal, sys.argv[1].removeprefix("ignored-"))
    command = sys.argv[2:]
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init()
    if fd < 0 or libc.inotify_add_watch(fd, b".", IN_CREATE) < 0:
        sys.exit("interrupt.py: inotify is not available")
    # The program is to meet the signal as from a terminal, whatever this
    # script was started with (a background job ignores SIGINT).
    def default_signals():
        for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE):
            signal.signal(s, signal.SIG_DFL)
        if ignored:
            signal.signal(sig, signal.SIG_IGN)

    # A stop and a signal that meet the leak checker of a sanitizer build at
    # the program's exit (it stops the process to look at it) can leave the
    # two waiting on each other; leaks are not what these runs look at.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, env=env,
                            stdout=subprocess.PIPE if cut_pipe else subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, preexec_fn=default_signals)
    out = proc.stdout.fileno() if cut_pipe else None
    seen = None
    while seen is None and proc.poll() is None:
        ready, _, _ = select.select([fd] + ([out] if out is not None else []), [], [], 0.05)
        if out is not None and out in ready:
            if not os.read(out, 65536):
                out = None
        if fd not in ready:
            continue
        data = os.read(fd, 65536)
        pos = 0
        while pos < len(data):
            _, _, _, length = struct.unpack_from("iIII", data, pos)
            name = data[pos + 16:pos + 16 + length].rstrip(b"\0").decode()
            pos += 16 + length
            if watch in name and seen is None:
                proc.send_signal(signal.SIGSTOP)
                if os.path.exists(name):
                    seen = name
                else:  # already put in place: too late for this one
                    proc.send_signal(signal.SIGCONT)
    if seen is not None:
        if cut_pipe:
            proc.stdout.close()
        else:
            proc.send_signal(sig)
        proc.send_signal(signal.SIGCONT)
    elif cut_pipe:
        proc.stdout.read()
    proc.stdin.close()
    try:
        code = proc.wait(timeout=300)
    except subprocess.TimeoutExpired:  # a hung run fails its case, not the whole suite
        proc.kill()
        proc.wait()
        print("hung: killed after 300 s")
        return
    status = 128 - code if code < 0 else code
    stem = seen.split(".tmp")[0] + ".tmpXXXXXX" if seen else None
    print(f"status {status}, temporary {stem if seen else 'none seen'}")


if __name__ == "__main__":
    main()
