"""What the bench drivers of bench/ share: signals, runs, the work folder,
the argument checks and the one judgement of a runner's run.

A driver imports this module before anything else: importing it sets the
handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT, before any program is
started or any file made, and SIGCHLD back to its default (a parent that
left it ignored would have the kernel reap every run, and a run's status
read as 0). A handler does nothing itself. The C-level handler Python puts
under it writes the signal's number into a pipe (signal.set_wakeup_fd) the
moment the signal comes, and a script that waits for a run waits on that
pipe too: it wakes at once and acts on the first signal it reads there at
a point of its own choosing, never in the middle of starting or reaping a
run. Two signals that come close together (within a millisecond) may be
read in either order: a signal waits until the script next runs (and,
while a run is being started, until they are unblocked), and the kernel
hands over signals that waited together by number, not by arrival. A signal
ignored when the script started (nohup's SIGHUP, SIGINT and SIGQUIT in a
shell's background job) stays ignored, by the script and by its runs.

Every run (a runner, valgrind, cmake, frame_split.py) goes through
Bench.spawn: in a session of its own (a terminal's Ctrl-C reaches the
script alone; a runner that took it would end its run early with status 0,
like a run that went well), standard input /dev/null, never in a build's
folder. Stopping a run sends SIGTERM to its whole process group (what its
program started; ninja starts each compiler in a group of its own, out of
reach of that, and passes the SIGTERM it gets on to them) and waits until
no process of the group is left, not only its first; SIGKILL goes to the
group 10 s after the SIGTERM. A run whose first process ends while others
of its group live on is stopped the same way before it counts as ended, so
no process of a run outlives its script or writes into a work folder that
is being removed. Should the script end without stopping its runs (SIGKILL,
which nothing catches), the kernel sends each run's first process SIGTERM
(a parent-death signal, set in the run before its program starts): a
runner, under valgrind too, ends its run; `cmake --build` waits for its
ninja to finish instead.
"""
import os
import signal

# The signals that interrupt a script: its line's name for each, and its
# exit status.
STOPPING = {signal.SIGINT: ("SIGINT", 130), signal.SIGTERM: ("SIGTERM", 143), signal.SIGHUP: ("SIGHUP", 129),
            signal.SIGQUIT: ("SIGQUIT", 131)}


def _woken(signum, frame):
    """Nothing: the signal is read from the wakeup pipe, in the order the
    signals were delivered, where the script chooses to look."""


# A standard descriptor the script was started without (`<&- >&-`) is held
# by /dev/null opened read-only, so that none of the script's own files takes
# its number: the report is never written into the wakeup pipe or a run's
# output, and a write to it still fails (EBADF) as a closed one does.
for _fd in (0, 1, 2):
    try:
        os.fstat(_fd)
    except OSError:
        try:
            os.open("/dev/null", os.O_RDONLY)  # the lowest free number: _fd
        except OSError:
            break
_wake_read, _wake_write = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
signal.set_wakeup_fd(_wake_write, warn_on_full_buffer=False)
_CAUGHT = tuple(s for s in STOPPING if signal.getsignal(s) != signal.SIG_IGN)
for _sig in _CAUGHT:
    signal.signal(_sig, _woken)
signal.signal(signal.SIGCHLD, signal.SIG_DFL)

import ctypes  # noqa: E402  (the handlers come first)
import json  # noqa: E402
import math  # noqa: E402
import re  # noqa: E402
import select  # noqa: E402
import shutil  # noqa: E402
import subprocess  # noqa: E402
import sys  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

# The project's folder: bench/'s parent. Its scripts/ holds what bench/
# shares with the build scripts.
ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from shown import shown  # noqa: E402

# How long a stopped run has to end before its group is killed.
KILL_AFTER = 10.0
# How often a process group that outlives its first process is looked at.
GROUP_POLL = 0.02

_first_signal = None

# prctl, to have the kernel signal a run once the script is gone, however it
# ends; None where the C library has none to offer.
PR_SET_PDEATHSIG = 1
try:
    _prctl = ctypes.CDLL(None, use_errno=True).prctl
except (OSError, AttributeError):
    _prctl = None


def noted_signal():
    """The first signal read from the wakeup pipe, or None: what the pipe
    holds is read (and the first kept) here."""
    global _first_signal
    while True:
        try:
            data = os.read(_wake_read, 64)
        except BlockingIOError:
            break
        if not data:
            break
        for number in data:
            if _first_signal is None and number in STOPPING:
                _first_signal = number
    return _first_signal


def _in_child(script):
    """In a run's process, before its program starts: the signals as they
    were when the script started, a signal from the kernel once the script
    (process script) is gone, and the signals no longer blocked."""
    for sig in _CAUGHT:
        signal.signal(sig, signal.SIG_DFL)
    if _prctl is not None:
        # SIGTERM, as the script stops a run, unless the run would ignore it.
        last = signal.SIGTERM if signal.SIGTERM in _CAUGHT else signal.SIGKILL
        _prctl(PR_SET_PDEATHSIG, ctypes.c_ulong(last), ctypes.c_ulong(0), ctypes.c_ulong(0), ctypes.c_ulong(0))
        # The script may have gone before the signal was asked for.
        if os.getppid() != script:
            os._exit(128 + int(last))
    signal.pthread_sigmask(signal.SIG_UNBLOCK, STOPPING)


def _group_alive(pgid):
    """Whether a process of the group still lives. One that has ended but
    that its parent has not reaped yet (a zombie) does not count."""
    try:
        os.killpg(pgid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        # Nothing of it would take a signal of ours.
        return False
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name, "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[2]) == pgid and fields[0] not in (b"Z", b"X"):
            return True
    return False


def _write(fd, text):
    data = text.encode("utf-8", "surrogateescape")
    while data:
        data = data[os.write(fd, data):]


class End(Exception):
    """Ends the script: its status and its one line on standard error (or
    none)."""

    def __init__(self, status, line=None):
        super().__init__(line)
        self.status = status
        self.line = line


class Run:
    """A run the script started: its process (the leader of its own process
    group), a pidfd to wait on, and its status once its leader has ended (a
    signal as 128 and its number, as a shell shows it)."""

    def __init__(self, process):
        self.process = process
        self.pgid = process.pid
        self.pidfd = None
        self.status = None
        self.stopped_at = None

    def watch(self):
        """A pidfd to wait on, where Python (3.9 on) and the kernel give one;
        without it the run is looked at every GROUP_POLL."""
        opener = getattr(os, "pidfd_open", None)
        if opener is not None:
            try:
                self.pidfd = opener(self.process.pid)
            except OSError:
                pass

    def reap(self):
        """Reaps the leader if it has ended; True once it has."""
        if self.status is None:
            code = self.process.poll()
            if code is None:
                return False
            self.status = 128 - code if code < 0 else code
            if self.pidfd is not None:
                os.close(self.pidfd)
                self.pidfd = None
        return True

    def stop(self):
        """SIGTERM to the group, once; SIGKILL once 10 s have gone by."""
        now = time.monotonic()
        try:
            if self.stopped_at is None:
                self.stopped_at = now
                os.killpg(self.pgid, signal.SIGTERM)
            elif now - self.stopped_at >= KILL_AFTER:
                os.killpg(self.pgid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass

    def ended(self):
        """Whether the leader has been reaped and its group is empty."""
        return self.reap() and not _group_alive(self.pgid)


class Bench:
    """One script's state: its tag (the prefix of its lines), its usage
    line, the runs going on and the files that go at its end."""

    def __init__(self, tag, usage):
        self.tag = tag
        self.usage = usage
        self.runs = []
        # (path, TemporaryDirectory or None) of what goes at the end.
        self._temps = []

    # -- ending -------------------------------------------------------

    def fail(self, text):
        """A failed run or a missing file: one line, status 1. Outside text
        in it is already shown by shown()."""
        raise End(1, "%s %s" % (self.tag, text))

    def usage_error(self, text):
        """An argument that makes no sense: one line naming it, with the
        usage line, status 2."""
        raise End(2, "%s %s; usage: %s" % (self.tag, text, self.usage))

    def check(self):
        """Acts on a signal noted so far: stops every run and ends the
        script with its line."""
        sig = noted_signal()
        if sig is None:
            return
        self.stop_runs()
        name, status = STOPPING[sig]
        raise End(status, "%s interrupted by %s (its runs were stopped)" % (self.tag, name))

    def stop_runs(self):
        """Stops every run and waits until none of its processes is left
        (valgrind writes its profile as it ends, into the work folder)."""
        while self.runs:
            for run in self.runs:
                run.stop()
            self.runs = [run for run in self.runs if not run.ended()]
            if self.runs:
                poller = select.poll()
                for run in self.runs:
                    if run.pidfd is not None:
                        poller.register(run.pidfd, select.POLLIN)
                poller.poll(GROUP_POLL * 1000)

    def _finish(self):
        """Whatever the script's end: its runs stopped, its temporary files
        and folders removed."""
        self.stop_runs()
        for path, folder in reversed(self._temps):
            if folder is not None:
                folder.cleanup()
            elif os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path, ignore_errors=True)
            else:
                try:
                    os.remove(path)
                except FileNotFoundError:
                    pass
        self._temps = []

    # -- output ----------------------------------------------------------

    def say(self, text):
        """A line of a script that prints as it goes (same_output): each a
        statement made true before it is printed."""
        self.check()
        self._out(text + "\n")

    def report(self, text):
        """The figures, printed whole in one write once every run has
        ended; a signal from here on is not acted on, so the report is
        never cut short."""
        self.check()
        self._out(text)

    def _out(self, text):
        # A closed reader (| head -1, | true) is a failure like any other.
        try:
            _write(1, text)
        except OSError as e:
            self.fail("cannot write to standard output: %s" % e.strerror)

    # -- files -------------------------------------------------------------

    def workdir(self, prefix):
        """A new folder /tmp/<prefix>_XXXXXXXX, removed at the end."""
        try:
            folder = tempfile.TemporaryDirectory(prefix=prefix + "_", dir="/tmp")
        except OSError as e:
            self.fail("cannot make a work folder in /tmp: %s" % e.strerror)
        self._temps.append((folder.name, folder))
        self.check()
        return folder.name

    def temp_file(self, prefix, suffix):
        """A new file /tmp/<prefix>_XXXXXXXX<suffix>, removed at the end
        unless kept."""
        try:
            fd, path = tempfile.mkstemp(prefix=prefix + "_", suffix=suffix, dir="/tmp")
        except OSError as e:
            self.fail("cannot make a file in /tmp: %s" % e.strerror)
        self._temps.append((path, None))
        os.close(fd)
        self.check()
        return path

    def remove_at_end(self, path):
        """A file or folder that goes at the end unless kept."""
        self._temps.append((path, None))

    def keep(self, path):
        """A file or folder of remove_at_end or temp_file that stays after all."""
        self._temps = [t for t in self._temps if t[0] != path]

    def copy(self, source, target):
        try:
            shutil.copy(source, target)
        except OSError as e:
            self.fail("cannot copy %s to %s: %s" % (shown(os.fsencode(source)), shown(os.fsencode(target)),
                                                    e.strerror))

    def mkdir(self, path):
        try:
            os.mkdir(path)
        except OSError as e:
            self.fail("cannot make %s: %s" % (shown(os.fsencode(path)), e.strerror))

    def stage(self, folder, build, image, frames):
        """A folder to run a build's runner in: a copy of the runner, the
        image as game.bin and the play as play.txt."""
        self.copy(os.path.join(build, "host", "quarvel"), os.path.join(folder, "quarvel"))
        self.copy(image, os.path.join(folder, "game.bin"))
        self.play(os.path.join(folder, "play.txt"), frames)

    def play(self, path, frames):
        """bench/fixture_game_play.txt and the jumps of the walk, one B press
        every 80 frames, for the whole run."""
        self.copy(os.path.join(ROOT, "bench", "fixture_game_play.txt"), path)
        self.write(path, b"PRESS B 60\nWAIT 80\n" * (frames // 80 + 1), "ab")

    def write(self, path, data, how="wb"):
        try:
            with open(path, how) as f:
                f.write(data)
        except OSError as e:
            self.fail("cannot write %s: %s" % (shown(os.fsencode(path)), e.strerror))

    def open_output(self, path):
        try:
            return open(path, "wb")
        except OSError as e:
            self.fail("cannot write %s: %s" % (shown(os.fsencode(path)), e.strerror))

    # -- runs -------------------------------------------------------------

    def spawn(self, folder, argv, out, err=None, env=None):
        """Starts a run of argv in folder, its output into the file out and
        its standard error into err (None: /dev/null; subprocess.STDOUT:
        with the output). The signals of STOPPING are blocked while it is started
        (its process unblocks them as its program starts), so that it is
        recorded before a signal is acted on, and is stopped with the rest.
        It is recorded before anything else is asked of it."""
        self.check()
        run_env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        run_env.update(env or {})
        with self.open_output(out) as stdout:
            stderr = (subprocess.DEVNULL if err is None else err if err == subprocess.STDOUT
                      else self.open_output(err))
            blocked = signal.pthread_sigmask(signal.SIG_BLOCK, STOPPING)
            try:
                script = os.getpid()
                process = subprocess.Popen(argv, cwd=folder, env=run_env, stdin=subprocess.DEVNULL, stdout=stdout,
                                           stderr=stderr, start_new_session=True,
                                           preexec_fn=lambda: _in_child(script))
                run = Run(process)
                self.runs.append(run)
                run.watch()
            except OSError as e:
                self.fail("cannot start %s: %s" % (shown(os.fsencode(argv[0])), e.strerror))
            finally:
                signal.pthread_sigmask(signal.SIG_SETMASK, blocked)
                if not isinstance(stderr, int):
                    stderr.close()
        self.check()
        return run

    def wait(self, run):
        """Waits for a run to end, its whole group; returns its status. A
        signal meanwhile is acted on at once."""
        poller = select.poll()
        poller.register(_wake_read, select.POLLIN)
        if run.pidfd is not None:
            poller.register(run.pidfd, select.POLLIN)
        while True:
            self.check()
            if run.status is None:
                if not run.reap():
                    poller.poll(None if run.pidfd is not None else GROUP_POLL * 1000)
                    continue
                poller = select.poll()
                poller.register(_wake_read, select.POLLIN)
            if not _group_alive(run.pgid):
                self.runs.remove(run)
                return run.status
            # Its first process has ended, others of its group live on.
            run.stop()
            poller.poll(GROUP_POLL * 1000)

    def run(self, what, frames, folder, argv, out, err=None, env=None):
        """One run of a runner, waited for and judged."""
        status = self.wait(self.spawn(folder, argv, out, err, env))
        return self.judge(what, status, out, frames)

    def judge(self, what, status, out, frames):
        """The one judgement of a runner's run: it counts only when the
        runner exited with status 0 and its last benchmark line says the run
        is complete, of the frames asked, with a state digest; anything else
        ends the script with one line naming the run. Returns the line's
        fields."""
        if status != 0:
            self.fail("%s: the runner exited with status %d" % (what, status))
        line = last_line(out, b"QUARVELRECOMP_BENCHMARK ")
        if line is None:
            self.fail("%s: the runner printed no benchmark line" % what)
        try:
            fields = json.loads(line[len(b"QUARVELRECOMP_BENCHMARK "):].decode("utf-8", "surrogateescape"))
        except (ValueError, RecursionError):
            # RecursionError: arrays nested thousands deep.
            fields = None
        if not isinstance(fields, dict):
            self.fail("%s: the benchmark line is not a JSON object" % what)
        counted = fields.get("frames")
        counted = "%d of" % counted if whole_number(counted) else "no count of"
        if fields.get("complete") is not True:
            self.fail("%s: the benchmark line does not say the run is complete (%s %d frames)" % (what, counted, frames))
        if counted != "%d of" % frames:
            self.fail("%s: the benchmark line is not of %d frames (%s %d)" % (what, frames, counted, frames))
        if digest(fields.get("state_fnv1a64")) is None:
            self.fail("%s: no state digest in the benchmark line" % what)
        return fields

    # -- arguments -------------------------------------------------------

    def max_args(self, most):
        count = len(sys.argv) - 1
        if count > most:
            self.usage_error("%d arguments, at most %d" % (count, most))

    def count(self, what, value, most=None):
        """A whole number from 1 (to most)."""
        if not re.fullmatch(r"[1-9][0-9]*", value):
            self.usage_error("%s '%s' is not a whole number from 1" % (what, shown(os.fsencode(value))))
        if most is not None and (len(value) > len(str(most)) or int(value) > most):
            self.usage_error("%s '%s' is more than %d" % (what, shown(os.fsencode(value)), most))
        return int(value)

    def frames(self, value):
        """The frames of a run. The play holds two directives per jump and
        the runner reads at most 4,096."""
        return self.count("frames", value, 160000)

    def build(self, what, folder):
        """The absolute path of a build directory that holds a runner, and
        that path as messages show it."""
        named = shown(os.fsencode(folder))
        if not os.path.isdir(folder):
            self.usage_error("%s '%s' is not a directory" % (what, named))
        if not os.path.isfile(os.path.join(folder, "host", "quarvel")):
            self.usage_error("%s '%s' has no host/quarvel (not a build directory, or not built: scripts/build)"
                             % (what, named))
        path = os.path.abspath(folder)
        return path, shown(os.fsencode(path))

    def need(self, *paths):
        """Files a build makes besides its runner."""
        for path in paths:
            if not os.path.isfile(path):
                self.fail("%s is missing: build first (scripts/build)" % shown(os.fsencode(path)))

    def need_valgrind(self):
        """The callgrind counts need it (scripts/install-deps installs it; a
        machine set up otherwise may lack it)."""
        if shutil.which("valgrind") is None:
            self.fail("valgrind is missing (scripts/install-deps, or apt-get install valgrind)")


def arg(n, default, empty_is_default=False):
    """The script's argument n (from 1), or default when it is not given
    (or, with empty_is_default, given empty)."""
    value = sys.argv[n] if len(sys.argv) > n else None
    if value is None or (empty_is_default and value == ""):
        return default
    return value


def whole_number(value):
    return isinstance(value, int) and not isinstance(value, bool) and value >= 0


def positive_number(value):
    """A finite number above 0 from a JSON line (true and false are none,
    and so is a whole number past what a float holds)."""
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        return False
    try:
        value = float(value)
    except OverflowError:
        return False
    return math.isfinite(value) and value > 0


def digest(value):
    """A state digest of the benchmark line: 16 hexadecimal digits in upper
    case, as the runner writes them, or None."""
    if isinstance(value, str) and re.fullmatch(r"[0-9A-F]{16}", value):
        return value
    return None


def mode(interp):
    return "forced interpreter" if interp else "native"


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def lines_of(path):
    return read_bytes(path).split(b"\n")


def each_line(path):
    """The file's lines one at a time, without their newlines (none for a
    file that cannot be read): a run's output is as long as the run."""
    try:
        f = open(path, "rb")
    except OSError:
        return
    with f:
        for line in f:
            yield line[:-1] if line.endswith(b"\n") else line


def same_bytes(a, b, piece=1 << 20):
    """Whether two files hold the same bytes, compared a piece at a time (a
    WAV capture is about 15 KB a frame); False when either cannot be read."""
    try:
        with open(a, "rb") as fa, open(b, "rb") as fb:
            while True:
                x, y = fa.read(piece), fb.read(piece)
                if x != y:
                    return False
                if not x:
                    return True
    except OSError:
        return False


def last_line(path, start=None, holding=None):
    """The last line of the file that starts with start (or holds holding),
    without its newline, or None."""
    found = None
    for line in each_line(path):
        if (start is not None and line.startswith(start)) or (holding is not None and holding in line):
            found = line
    return found


def collected(log):
    """The instructions callgrind counted, from its last "Collected" line, or
    None (and None for a count past 20 digits: callgrind counts in 64 bits)."""
    found = None
    for line in each_line(log):
        m = re.search(rb"Collected : ([0-9]+)", line)
        if m:
            found = int(m.group(1)) if len(m.group(1)) <= 20 else None
    return found


def main(tag, usage, body):
    """Runs a script's body with its Bench and ends the script: with the
    body's End (its line on standard error, then its status) or status 0.
    Its runs are stopped and its temporary files removed whatever happens."""
    bench = Bench(tag, usage)
    status, line = 0, None
    try:
        body(bench)
    except End as end:
        status, line = end.status, end.line
    finally:
        bench._finish()
    if line is not None:
        try:
            _write(2, line + "\n")
        except OSError:
            pass
    sys.exit(status)
