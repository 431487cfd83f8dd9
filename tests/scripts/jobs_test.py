#!/usr/bin/env python3
"""scripts/jobs.sh and scripts/qvl_jobs.py: the QVL_JOBS values the build
scripts take and refuse.

Each case gets `qvl_jobs demo` with QVL_JOBS set, empty or unset, twice: as
the shell scripts do (sourcing jobs.sh in bash) and as the Python ones do
(importing qvl_jobs), and checks the job count, or the one refusal line, the
value shown escaped, and status 2.

Unset or empty, QVL_JOBS stands for the cores this process may use, which
is what `nproc` says in the same environment: it follows the CPU affinity
(taskset, a container's CPU set), OMP_NUM_THREADS and OMP_THREAD_LIMIT,
which os.cpu_count() does not. qvl_jobs counts them without starting nproc;
nproc, started here, is what its count is held to, the OpenMP variables'
odd values included (a list, blanks, a sign, a count past 999999 or past
what an unsigned long holds).
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORES = "cores"  # what `nproc` says in the case's environment


class Refused:
    """Refused, the value shown in the line as given (None: as it is)."""

    def __init__(self, shown=None):
        self.shown = shown


REFUSED = Refused()


class TooMany:
    """Refused: the cores counted (OMP_NUM_THREADS's count, which nproc
    prints as such) are more than 999999 jobs; the variable's value shown
    in the line as given."""

    def __init__(self, shown):
        self.shown = shown

CASES = [
    # (QVL_JOBS, or None for unset; other environment; what qvl_jobs prints,
    # or Refused)
    (None, {}, CORES),
    ("", {}, CORES),  # set but empty counts as unset
    # Fewer cores than the machine has: nproc follows OMP_NUM_THREADS (and
    # the CPU affinity the test itself runs under).
    (None, {"OMP_NUM_THREADS": "1"}, CORES),
    ("", {"OMP_NUM_THREADS": "2"}, CORES),
    ("3", {"OMP_NUM_THREADS": "1"}, "3"),
    # The OpenMP variables as nproc reads them: blanks around a count, the
    # first of a list, anything else ignored; a limit caps the count, the
    # CPU affinity's too, and a limit of none or 0 is no limit.
    (None, {"OMP_NUM_THREADS": " 2\t"}, CORES),
    (None, {"OMP_NUM_THREADS": "3 ,4"}, CORES),
    (None, {"OMP_NUM_THREADS": "12"}, CORES),
    (None, {"OMP_NUM_THREADS": "0"}, CORES),
    (None, {"OMP_NUM_THREADS": "+2"}, CORES),
    (None, {"OMP_NUM_THREADS": "2x"}, CORES),
    (None, {"OMP_NUM_THREADS": "abc"}, CORES),
    (None, {"OMP_NUM_THREADS": "\u0663"}, CORES),
    (None, {"OMP_NUM_THREADS": "0" * 5000 + "5"}, CORES),
    (None, {"OMP_THREAD_LIMIT": "1"}, CORES),
    (None, {"OMP_NUM_THREADS": "4", "OMP_THREAD_LIMIT": "2"}, CORES),
    (None, {"OMP_NUM_THREADS": "4", "OMP_THREAD_LIMIT": "0"}, CORES),
    (None, {"OMP_NUM_THREADS": "4", "OMP_THREAD_LIMIT": "x"}, CORES),
    (None, {"OMP_NUM_THREADS": "1000000", "OMP_THREAD_LIMIT": "999999"}, CORES),
    # More jobs than a build takes: the one line, naming the variable.
    (None, {"OMP_NUM_THREADS": "1000000"}, TooMany("1000000")),
    ("", {"OMP_NUM_THREADS": "99999999999999999999999"}, TooMany("99999999999999999999999")),
    (None, {"OMP_NUM_THREADS": "1000000,\x1b[2J"}, TooMany("1000000,\\x1b[2J")),
    ("7", {"OMP_NUM_THREADS": "1000000"}, "7"),
    ("1", {}, "1"),
    ("4", {}, "4"),
    ("999999", {}, "999999"),
    ("0", {}, REFUSED),
    ("04", {}, REFUSED),
    ("1000000", {}, REFUSED),
    ("-3", {}, REFUSED),
    ("1.5", {}, REFUSED),
    ("abc", {}, REFUSED),
    (" 4", {}, REFUSED),
    # Control bytes would act on the terminal (here: set its title) or
    # break the line in two; a byte that starts no UTF-8 character would
    # come out as whatever the terminal makes of it.
    ("4\n", {}, Refused("4\\n")),
    ("3\x1b]0;x\x07", {}, Refused("3\\x1b]0;x\\x07")),
    ("\x9b4\udcff", {}, Refused("\\xc2\\x9b4\\xff")),
    ("\\4", {}, Refused("\\\\4")),
]


def environment(value, extra):
    env = dict(os.environ)
    env.pop("QVL_JOBS", None)
    env.update(extra)
    if value is not None:
        env["QVL_JOBS"] = value
    return env


def cores(extra):
    return subprocess.run(["nproc"], env=environment(None, extra), capture_output=True, text=True,
                          check=True).stdout.strip()


# How a build script gets the count, by the language it is written in.
WAYS = {
    "jobs.sh": ["bash", "-c", '. scripts/jobs.sh; jobs="$(qvl_jobs demo)" || exit 2; echo "$jobs"'],
    "import": [sys.executable, "-c", 'import sys; sys.path.insert(0, "scripts"); import qvl_jobs; '
               'print(qvl_jobs.qvl_jobs("demo"))'],
}


def run(way, value, extra):
    return subprocess.run(WAYS[way], cwd=ROOT, env=environment(value, extra), capture_output=True,
                          timeout=30)


def main():
    failures = []
    for value, extra, want in CASES:
        if want == CORES:
            want = cores(extra)
        elif isinstance(want, TooMany):
            # A refusal only where nproc's own count is no number of jobs.
            counted = cores(extra)
            if int(counted) <= 999999:
                failures.append("OMP_NUM_THREADS=%r: nproc counts %s, a number of jobs" % (extra, counted))
        for way in WAYS:
            r = run(way, value, extra)
            if isinstance(want, TooMany):
                line = ("[demo] OMP_NUM_THREADS='%s' asks for more than 999999 jobs: set QVL_JOBS to a whole number "
                        "from 1 to 999999\n" % want.shown).encode()
                if r.returncode != 2 or r.stdout != b"" or r.stderr != line:
                    failures.append("%s QVL_JOBS=%r %r: want status 2 and %r, got %d, %r, %r"
                                    % (way, value, extra, line, r.returncode, r.stdout, r.stderr))
            elif isinstance(want, Refused):
                line = ("[demo] QVL_JOBS='%s' is not a number of jobs: give a whole number from 1 to 999999\n"
                        % (value if want.shown is None else want.shown)).encode()
                if r.returncode != 2 or r.stdout != b"" or r.stderr != line:
                    failures.append("%s QVL_JOBS=%r: want status 2 and %r, got %d, %r, %r"
                                    % (way, value, line, r.returncode, r.stdout, r.stderr))
            elif r.returncode != 0 or r.stdout != (want + "\n").encode() or r.stderr != b"":
                failures.append("%s QVL_JOBS=%r %r: want %s, got status %d, %r, %r"
                                % (way, value, extra, want, r.returncode, r.stdout, r.stderr))
    for f in failures:
        print(f)
    total = len(CASES) * len(WAYS)
    print("%d passed, %d failed" % (total - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
