"""Runs a companion tool with its standard streams given, failing or closed."""
import os
import resource
import shutil
import subprocess
import tempfile

CLOSED = "closed"
# Standard output a pipe whose reader has gone.
GONE = "gone"
# Far more than the interpreter needs, far less than reading a device whole.
MEMORY = 256 << 20


def memory_runs_out(case):
    """An environment in which the tool's first open of a file runs out of
    memory, as its buffer would under a tight RLIMIT_AS: the interpreter's
    start-up hook makes open() fail so."""
    where = tempfile.mkdtemp()
    case.addCleanup(shutil.rmtree, where)
    with open(os.path.join(where, "sitecustomize.py"), "w") as f:
        f.write("import builtins\n\n\ndef open(*args, **kwargs):\n    raise MemoryError\n\n\nbuiltins.open = open\n")
    return {**os.environ, "PYTHONPATH": where, "PYTHONDONTWRITEBYTECODE": "1"}


def run(args, stdin=b"", stdout=None, stderr=None, env=None):
    """The tool with standard input given as bytes, a path or CLOSED, and
    standard output and error captured, or a path, CLOSED or (standard
    output) GONE."""
    fds = []

    def stream(how, flags, default):
        if how in (None, CLOSED) or isinstance(how, bytes):
            return default
        if how == GONE:
            reader, writer = os.pipe()
            os.close(reader)
            fds.append(writer)
            return writer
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
                              stderr=stream(stderr, os.O_WRONLY, subprocess.PIPE), preexec_fn=start, timeout=20,
                              env=env)
    finally:
        for fd in fds:
            os.close(fd)
