"""Runs a companion tool with its standard streams given, failing or closed."""
import os
import resource
import subprocess

CLOSED = "closed"
# Far more than the interpreter needs, far less than reading a device whole.
MEMORY = 256 << 20


def run(args, stdin=b"", stdout=None, stderr=None):
    """The tool with standard input given as bytes, a path or CLOSED, and
    standard output and error captured, or a path or CLOSED."""
    fds = []

    def stream(how, flags, default):
        if how in (None, CLOSED) or isinstance(how, bytes):
            return default
        if not isinstance(how, str):
            return how
        fds.append(os.open(how, flags))
        return fds[-1]

    def start():
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))
        for fd, how in enumerate((stdin, stdout, stderr)):
            if how == CLOSED:
                os.close(fd)

    try:
        given = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stream(stdin, os.O_RDONLY, None)}
        return subprocess.run(args, **given, stdout=stream(stdout, os.O_WRONLY, subprocess.PIPE),
                              stderr=stream(stderr, os.O_WRONLY, subprocess.PIPE), preexec_fn=start, timeout=20)
    finally:
        for fd in fds:
            os.close(fd)
