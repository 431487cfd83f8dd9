"""What the bench drivers of bench/ share: signals, runs, the work folder,
the argument checks and the one judgement of a runner's run.

A driver imports this module before anything else: importing it sets the
handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT before anything heavier is
imported, any program started or any file made, and SIGCHLD back to its
default (a parent that left it ignored would have the kernel reap every
run, and a run's status read as 0). A standard descriptor the script was
started without is held first by /dev/null, read-only, so that none of
the script's own pipes and files takes 0, 1 or 2. A handler does nothing
itself. The C-level handler Python puts under it writes the signal's
number into a pipe (signal.set_wakeup_fd) the moment the signal comes, and
a script that waits for a run waits on that pipe too: it wakes at once and
acts on the first signal it reads there at a point of its own choosing,
never in the middle of starting or reaping a run. Signals that wait
together (sent while the script was not running, or while they were
blocked as a run was started) are handed over all at once, each handler on
top of the one before, so the highest-numbered one's runs first and is the
one acted on: SIGTERM before SIGQUIT, SIGINT and SIGHUP. A signal ignored
when the script started (nohup's SIGHUP, SIGINT and SIGQUIT in a shell's
background job) stays ignored, by the script and by its runs.

Every run (a runner, valgrind, cmake, frame_split.py) goes through
Bench.spawn: in a session of its own (a terminal's Ctrl-C reaches the
script alone; a runner that took it would end its run early with status 0,
like a run that went well), standard input /dev/null, never in a build's
folder. A run is ended as an interrupt ends it: SIGTERM to each process
of its process group (what its program started; ninja starts each compiler
in a group of its own, out of reach of that, and passes the SIGTERM it gets
on to them), SIGTERM to each process that joins the group later (one may
start another as it ends; the group is looked through for them once a
second), and SIGKILL to each 10 s after the first SIGTERM; the script waits
until no process of the group is left, not only its first. It waits on
each process through a pidfd, without looking at it over and over, and
signals it through that pidfd, so that a process whose id was passed on
to another is never hit; a system without pidfds has each looked at by its
id every 20 ms. A run whose first process ends while others of its group
live on is ended the same way before it counts as ended, so no process of
a run outlives its script or writes into a work folder that is being
removed. Should the script end without ending its runs (SIGKILL, which
nothing catches), its keeper does: a process of a session of its own,
forked as the first run starts, told of each run's group as it starts and
as it ends through a pipe that only the script writes to. The pipe ends
with the script, however it ends, and the keeper then gives each group
still going the same end. Besides, the kernel sends each run's first
process SIGTERM as the script goes (a parent-death signal, set in the run
before its program starts; SIGKILL where the runs ignore SIGTERM).
"""
import os
import signal

# The signals that interrupt a script. Its line names the signal, and its
# exit status is 128 and the signal's number, as a shell shows it.
STOPPING = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)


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
# How often a process is looked at that the script cannot wait on (no
# pidfd): a run's first process, or a process of a group being ended.
GROUP_POLL = 0.02
# How often a group being ended is looked through for processes that joined
# it since (every process's /proc entry is read for that, some 30 ms with a
# thousand processes): the processes already known are waited on through
# their pidfds in between.
SCAN_EVERY = 1.0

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


def _stat(pid):
    """The fields of /proc/<pid>/stat after the process's name (its state
    first), or None once it is gone. Read by the system calls alone: a
    group's end reads every process's."""
    try:
        fd = os.open("/proc/%d/stat" % pid, os.O_RDONLY | os.O_CLOEXEC)
    except OSError:
        return None
    try:
        data = os.read(fd, 4096)
    except OSError:
        return None
    finally:
        os.close(fd)
    end = data.rfind(b")")
    return data[end + 1:].split() if end >= 0 else None


def _in_group(pid, pgid):
    """Whether the process lives, not ended (a zombie whose parent has not
    reaped it yet has), and is of the group."""
    fields = _stat(pid)
    return fields is not None and len(fields) > 2 and fields[0] not in (b"Z", b"X") and int(fields[2]) == pgid


def _members(pgid):
    """The ids of the group's processes that still live, found by reading
    every process's /proc entry (Linux lists no group's members)."""
    try:
        os.killpg(pgid, 0)
    except (ProcessLookupError, PermissionError):
        # None left, or none that would take a signal of ours.
        return set()
    members = set()
    for name in os.listdir("/proc"):
        if name.isdigit() and _in_group(int(name), pgid):
            members.add(int(name))
    return members


def _ended(fd):
    """Whether the process of a pidfd has ended (the pidfd reads ready)."""
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    return bool(poller.poll(0))


# Signals a process through its pidfd, where Python (3.9 on) has it.
_pidfd_send_signal = getattr(signal, "pidfd_send_signal", None)


class _Ending:
    """The end of a run's process group, as an interrupt gives it: SIGTERM
    to each of its processes, those that join it later too (a process may
    start another as it ends), and SIGKILL to each KILL_AFTER after the
    first SIGTERM. The group's processes are found by looking through every
    process once as the end starts, again every SCAN_EVERY for those that
    joined since, and again once every one known has ended; each is held by
    a pidfd where the system gives one, waited on and signalled through it,
    so that no process that took a reused id is signalled. Without pidfds
    each is looked at by its id every GROUP_POLL."""

    def __init__(self, pgid):
        self.pgid = pgid
        self.since = None
        self.killed = False
        self.scanned = None
        # The processes known to be of the group: id -> pidfd or None.
        self.members = {}

    def step(self):
        """Signals what is left of the group; True once nothing is."""
        now = time.monotonic()
        for pid, fd in list(self.members.items()):
            if _ended(fd) if fd is not None else not _in_group(pid, self.pgid):
                self._forget(pid)
        if self.scanned is None or not self.members or now - self.scanned >= SCAN_EVERY:
            self._look_through(now)
        if not self.members:
            return True
        if self.since is None:
            self.since = now
            self._signal(self.members, signal.SIGTERM)
        elif not self.killed and now - self.since >= KILL_AFTER:
            self.killed = True
            self._signal(self.members, signal.SIGKILL)
        return False

    def _look_through(self, now):
        """Adds the group's processes not yet known, each signalled as those
        known were; forgets those no longer of it."""
        self.scanned = now
        found = _members(self.pgid)
        for pid in set(self.members) - found:
            self._forget(pid)
        for pid in found - set(self.members):
            fd = _pidfd(pid)
            # The id may have passed to another process since it was read.
            if fd is not None and not _in_group(pid, self.pgid):
                os.close(fd)
                continue
            self.members[pid] = fd
            if self.since is not None:
                self._signal((pid,), signal.SIGKILL if self.killed else signal.SIGTERM)

    def _signal(self, pids, sig):
        for pid in pids:
            fd = self.members[pid]
            try:
                if fd is not None and _pidfd_send_signal is not None:
                    _pidfd_send_signal(fd, sig)
                else:
                    os.kill(pid, sig)
            except OSError:
                pass  # ended (ESRCH), or not ours to signal (EPERM)

    def _forget(self, pid):
        fd = self.members.pop(pid)
        if fd is not None:
            os.close(fd)

    def fds(self):
        """The pidfds to wait on until the next step."""
        return [fd for fd in self.members.values() if fd is not None]

    def timeout(self):
        """The seconds until the group is to be looked at again, whatever
        its pidfds say."""
        if any(fd is None for fd in self.members.values()):
            return GROUP_POLL
        due = self.scanned + SCAN_EVERY
        if self.since is not None and not self.killed:
            due = min(due, self.since + KILL_AFTER)
        return max(0.0, due - time.monotonic())


def _wait(fds, timeout):
    """Waits until one of fds reads ready or timeout (seconds, None: no
    limit) has passed."""
    poller = select.poll()
    for fd in set(fds):
        poller.register(fd, select.POLLIN)
    poller.poll(None if timeout is None else math.ceil(timeout * 1000))


def _keep(notes):
    """The keeper: a process of its own session (out of reach of the
    signals of the script's terminal and group) that learns from the pipe
    notes each run's group as it starts ("+<id>") and ends ("-<id>"). The
    pipe ends when the script does, however it ends: the groups it still
    holds are ended then as an interrupt ends them. Never returns."""
    try:
        os.setsid()
        signal.set_wakeup_fd(-1)
        for sig in _CAUGHT:
            signal.signal(sig, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_SETMASK, ())
        # Nothing of the script's held open: not its output (a reader
        # waits for its end), nor a pipe of its.
        null = os.open("/dev/null", os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        for name in os.listdir("/proc/self/fd"):
            if int(name) > 2 and int(name) != notes:
                try:
                    os.close(int(name))
                except OSError:
                    pass  # the listing's own
        groups = {}
        pending = b""
        while True:
            data = os.read(notes, 512)
            if not data:
                break
            *lines, pending = (pending + data).split(b"\n")
            for line in lines:
                if line[:1] == b"+":
                    groups[int(line[1:])] = _Ending(int(line[1:]))
                else:
                    groups.pop(int(line[1:]), None)
        while groups:
            groups = {pgid: ending for pgid, ending in groups.items() if not ending.step()}
            if groups:
                _wait([fd for ending in groups.values() for fd in ending.fds()],
                      min(ending.timeout() for ending in groups.values()))
    finally:
        os._exit(0)


def _pidfd(pid):
    """A pidfd to wait on, where Python (3.9 on) and the kernel give one
    (a seccomp filter may refuse it: ENOSYS, EPERM); without it the run is
    looked at every GROUP_POLL."""
    opener = getattr(os, "pidfd_open", None)
    if opener is not None:
        try:
            return opener(pid)
        except OSError:
            pass
    return None


def write_all(fd, text):
    """Writes all of text to fd, however many writes that takes (OSError
    when one fails)."""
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
    group), a pidfd to wait on (or None), its status once its leader has
    ended (a signal as 128 and its number, as a shell shows it) and its end
    once it is being ended."""

    def __init__(self, process):
        self.process = process
        self.pgid = process.pid
        self.pidfd = _pidfd(process.pid)
        self.status = None
        self.ending = None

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

    def over(self, stop):
        """Whether the run is over: its leader reaped and no process of its
        group left. A run being stopped, or whose leader has ended while
        others of its group live on, is ended a step at a time."""
        if not self.reap() and not stop:
            return False
        if self.ending is None:
            self.ending = _Ending(self.pgid)
        return self.ending.step() and self.reap()


class Bench:
    """One script's state: its tag (the prefix of its lines), its usage
    line, the runs going on and the files that go at its end."""

    def __init__(self, tag, usage):
        self.tag = tag
        self.usage = usage
        self.runs = []
        # The keeper's process and the pipe that tells it of the runs, from
        # the first run on.
        self._keeper = None
        self._notes = None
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
        raise End(128 + sig, "%s interrupted by %s (its runs were stopped)" % (self.tag, signal.Signals(sig).name))

    def stop_runs(self):
        """Stops every run and waits until none of its processes is left
        (valgrind writes its profile as it ends, into the work folder)."""
        self._settle(self.runs, True)

    def _settle(self, runs, stop):
        """The script's one wait: until each of runs is over (Run.over). With
        stop each is ended as an interrupt ends it; without, a signal
        meanwhile is acted on at once."""
        runs = list(runs)
        while True:
            if not stop:
                self.check()
            for run in [run for run in runs if run.over(stop)]:
                runs.remove(run)
                self.runs.remove(run)
                self._note(b"-%d\n" % run.pgid)
            if not runs:
                return
            fds = [] if stop else [_wake_read]
            timeouts = []
            for run in runs:
                if run.status is None:
                    if run.pidfd is not None:
                        fds.append(run.pidfd)
                    else:
                        timeouts.append(GROUP_POLL)
                if run.ending is not None:
                    fds += run.ending.fds()
                    timeouts.append(run.ending.timeout())
            # Nothing to look at before a process ends or a signal comes,
            # but a group being looked through again, its kill, or a process
            # that has no pidfd.
            _wait(fds, min(timeouts) if timeouts else None)

    def _note(self, line):
        """Tells the keeper of a run's group; a keeper that is gone leaves
        the parent-death signal alone to end the runs."""
        try:
            os.write(self._notes, line)
        except OSError:
            pass

    def _finish(self):
        """Whatever the script's end: its runs stopped, its temporary files
        and folders removed, its keeper let go."""
        self.stop_runs()
        if self._keeper is not None:
            os.close(self._notes)
            # Told of no group that lives, it ends at once.
            os.waitpid(self._keeper, 0)
            self._keeper = None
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
            write_all(1, text)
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
                if self._keeper is None:
                    self._start_keeper()
                process = subprocess.Popen(argv, cwd=folder, env=run_env, stdin=subprocess.DEVNULL, stdout=stdout,
                                           stderr=stderr, start_new_session=True,
                                           preexec_fn=lambda: _in_child(script))
                self.runs.append(Run(process))
                self._note(b"+%d\n" % process.pid)
            except OSError as e:
                self.fail("cannot start %s: %s" % (shown(os.fsencode(argv[0])), e.strerror))
            finally:
                signal.pthread_sigmask(signal.SIG_SETMASK, blocked)
                if not isinstance(stderr, int):
                    stderr.close()
        self.check()
        return self.runs[-1]

    def _start_keeper(self):
        """Forks the keeper (_keep), which the runs' groups are told to."""
        try:
            notes, self._notes = os.pipe2(os.O_CLOEXEC)
            pid = os.fork()
        except OSError as e:
            self.fail("cannot start the keeper of its runs: %s" % e.strerror)
        if pid == 0:
            _keep(notes)
        os.close(notes)
        self._keeper = pid

    def wait(self, run):
        """Waits for a run to end, its whole group; returns its status. A
        signal meanwhile is acted on at once."""
        self._settle([run], False)
        return run.status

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
        try:
            line = last_line(out, b"QUARVELRECOMP_BENCHMARK ")
        except LongLine:
            self.fail("%s: the runner printed a line of more than %d bytes" % (what, LINE_MOST))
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
        of = "%d of" % counted if whole_number(counted) else "no count of"
        if fields.get("complete") is not True:
            self.fail("%s: the benchmark line does not say the run is complete (%s %d frames)" % (what, of, frames))
        if not whole_number(counted) or counted != frames:
            self.fail("%s: the benchmark line is not of %d frames (%s %d)" % (what, frames, of, frames))
        if digest(fields.get("state_fnv1a64")) is None:
            self.fail("%s: no state digest in the benchmark line" % what)
        return fields

    # -- arguments -------------------------------------------------------

    def max_args(self, most):
        count = len(sys.argv) - 1
        if count > most:
            self.usage_error("%d arguments, at most %d" % (count, most))

    def count(self, what, value, most=None):
        """A whole number from 1 (to most), in the digits 0-9, leading zeros
        taken."""
        number = re.fullmatch(r"0*([1-9][0-9]*)", value)
        if not number:
            self.usage_error("%s '%s' is not a whole number from 1" % (what, shown(os.fsencode(value))))
        digits = number.group(1)
        # Told by its length past most's: int() refuses a text of thousands.
        if most is not None and (len(digits) > len(str(most)) or int(digits) > most):
            self.usage_error("%s '%s' is more than %d" % (what, shown(os.fsencode(value)), most))
        return int(digits)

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


# The longest line a script reads from a file: far past any the runner,
# valgrind or cmake writes (a benchmark line is some 500 bytes), and short
# of what a script can hold under a low memory limit (ulimit -v).
LINE_MOST = 1 << 20


class LongLine(Exception):
    """A line of more than LINE_MOST bytes in the file at path."""

    def __init__(self, path):
        super().__init__(path)
        self.path = path


def lines_in(f, path):
    """The lines of an open file one at a time, without their newlines,
    each read whole only up to LINE_MOST bytes: LongLine for a longer one."""
    while True:
        line = f.readline(LINE_MOST + 1)
        if not line:
            return
        if line.endswith(b"\n"):
            line = line[:-1]
        if len(line) > LINE_MOST:
            raise LongLine(path)
        yield line


def each_line(path):
    """The file's lines one at a time, without their newlines (none for a
    file that cannot be read): a run's output is as long as the run."""
    try:
        f = open(path, "rb")
    except OSError:
        return
    with f:
        yield from lines_in(f, path)


def first_line(path):
    """The file's first line, without its newline; empty for an empty file
    or one that cannot be read."""
    return next(each_line(path), b"")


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
    None: the count is all that follows "Collected : ", digits alone and at
    most 20 of them (callgrind counts in 64 bits), never the digits a longer
    word starts with."""
    found = None
    for line in each_line(log):
        m = re.search(rb"Collected : (.*)", line)
        if m:
            count = m.group(1).strip()
            found = int(count) if re.fullmatch(rb"[0-9]{1,20}", count) else None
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
    except LongLine as e:
        status, line = 1, "%s %s holds a line of more than %d bytes" % (tag, shown(os.fsencode(e.path)), LINE_MOST)
    except MemoryError:
        status, line = 1, "%s ran out of memory" % tag
    finally:
        bench._finish()
    if line is not None:
        try:
            write_all(2, line + "\n")
        except OSError:
            pass
    sys.exit(status)
