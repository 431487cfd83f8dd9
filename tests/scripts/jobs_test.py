#!/usr/bin/env python3
"""scripts/jobs.sh and scripts/qvl_jobs.py: the QVL_JOBS values the build
scripts take and refuse.

Each case gets `qvl_jobs demo` with QVL_JOBS set, empty or unset, three
times: as the shell scripts do (sourcing jobs.sh in bash), as the Python
ones do (importing qvl_jobs) and as the script itself run under `python3 -I`
(which leaves the script's folder off the import path, as PYTHONSAFEPATH
does), and checks the job count, or the one refusal line, the value shown
escaped, and status 2.

Unset or empty, QVL_JOBS stands for the cores this process may use: the
CPUs of its affinity (taskset, a container's CPU set), or the count
OMP_NUM_THREADS holds in their place, either capped by the count
OMP_THREAD_LIMIT holds. The cases give the CPUs they run on and the count
they want; the OpenMP variables' odd values included (a list, blanks, a
sign, a count past 999999 or past what an unsigned long holds). A count
written to a standard output that is closed or that nobody reads ends
with one line and status 1. A count written with leading zeros is taken.

Each case builds its environment from a clean base (tests/support/
clean_env.py: PATH alone) and is run twice: from this test's own
environment and from a busy caller's (the OpenMP counts, QVL_JOBS,
PYTHONSAFEPATH and a PYTHONPATH of decoys set), which must change nothing.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from clean_env import busy_shell, clean_env, decoys  # noqa: E402
CORES = "cores"  # the number of CPUs the case runs on
MINE = sorted(os.sched_getaffinity(0))
# The test's files: decoys of the scripts' modules among them.
WORK = tempfile.TemporaryDirectory(prefix="qvl_jobs_test_")
# A PYTHONPATH whose first folder holds a shown.py of its own.
DECOYED = os.pathsep.join([decoys(WORK.name), os.path.join(ROOT, "scripts")])
# One CPU, and two where the test may use two: fewer than the test's own.
ONE = {MINE[0]}
TWO = set(MINE[:2])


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
    # or Refused; the CPUs it runs on, the test's own without a fourth field)
    (None, {}, CORES),
    ("", {}, CORES),  # set but empty counts as unset
    # The CPU affinity, not the machine's CPUs.
    (None, {}, CORES, ONE),
    ("", {}, CORES, TWO),
    # A count in OMP_NUM_THREADS stands in the CPUs' place, fewer or more.
    (None, {"OMP_NUM_THREADS": "1"}, "1"),
    ("", {"OMP_NUM_THREADS": "2"}, "2"),
    (None, {"OMP_NUM_THREADS": "3"}, "3", ONE),
    ("3", {"OMP_NUM_THREADS": "1"}, "3"),
    # The OpenMP variables' counts: blanks around a count, the first of a
    # list, anything else ignored; a limit caps the count, the CPUs' too,
    # and a limit of none or 0 is no limit.
    (None, {"OMP_NUM_THREADS": " 2\t"}, "2"),
    (None, {"OMP_NUM_THREADS": "3 ,4"}, "3"),
    (None, {"OMP_NUM_THREADS": "12"}, "12"),
    (None, {"OMP_NUM_THREADS": "0"}, CORES),
    (None, {"OMP_NUM_THREADS": "+2"}, CORES, TWO),
    (None, {"OMP_NUM_THREADS": "2x"}, CORES),
    (None, {"OMP_NUM_THREADS": "abc"}, CORES, ONE),
    (None, {"OMP_NUM_THREADS": "\u0663"}, CORES),
    (None, {"OMP_NUM_THREADS": "0" * 5000 + "5"}, "5"),
    (None, {"OMP_THREAD_LIMIT": "1"}, "1"),
    (None, {"OMP_THREAD_LIMIT": "1"}, "1", TWO),
    (None, {"OMP_THREAD_LIMIT": "999999"}, CORES),
    (None, {"OMP_NUM_THREADS": "4", "OMP_THREAD_LIMIT": "2"}, "2"),
    (None, {"OMP_NUM_THREADS": "4", "OMP_THREAD_LIMIT": "0"}, "4"),
    (None, {"OMP_NUM_THREADS": "4", "OMP_THREAD_LIMIT": "x"}, "4"),
    (None, {"OMP_NUM_THREADS": "1000000", "OMP_THREAD_LIMIT": "999999"}, "999999"),
    # More jobs than a build takes: the one line, naming the variable; a
    # count of thousands of digits too.
    (None, {"OMP_NUM_THREADS": "1000000"}, TooMany("1000000")),
    ("", {"OMP_NUM_THREADS": "99999999999999999999999"}, TooMany("99999999999999999999999")),
    (None, {"OMP_NUM_THREADS": "9" * 5000}, TooMany("9" * 5000)),
    (None, {"OMP_NUM_THREADS": "1000000,\x1b[2J"}, TooMany("1000000,\\x1b[2J")),
    ("7", {"OMP_NUM_THREADS": "1000000"}, "7"),
    ("1", {}, "1"),
    ("4", {}, "4"),
    ("999999", {}, "999999"),
    # Leading zeros are taken, but not as a count of their own.
    ("04", {}, "4"),
    ("0" * 5000 + "5", {}, "5"),
    ("0999999", {}, "999999"),
    # A limit caps a count past 999999 before it is refused.
    (None, {"OMP_NUM_THREADS": "1000000", "OMP_THREAD_LIMIT": "4"}, "4"),
    # A Python that puts no script's folder on its import path, and one whose
    # PYTHONPATH holds a shown.py of its own before the scripts' folder.
    (None, {"PYTHONSAFEPATH": "1"}, CORES),
    ("5", {"PYTHONSAFEPATH": "1"}, "5"),
    ("6", {"PYTHONSAFEPATH": "1", "PYTHONPATH": DECOYED}, "6"),
    ("0", {}, REFUSED),
    ("00", {}, REFUSED),
    ("0" * 5000, {}, REFUSED),
    ("1000000", {}, REFUSED),
    ("01000000", {}, REFUSED),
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
    env = clean_env(extra)
    if value is not None:
        env["QVL_JOBS"] = value
    return env


# How a build script gets the count, by the language it is written in, and
# the script itself as a Python that leaves its folder off the import path
# starts it.
WAYS = {
    "jobs.sh": ["bash", "-c", '. scripts/jobs.sh; jobs="$(qvl_jobs demo)" || exit 2; echo "$jobs"'],
    "import": [sys.executable, "-c", 'import sys; sys.path.insert(0, "scripts"); import qvl_jobs; '
               'print(qvl_jobs.qvl_jobs("demo"))'],
    "python3 -I": [sys.executable, "-I", "scripts/qvl_jobs.py", "demo"],
}


def run(way, value, extra, cpus=None):
    return subprocess.run(WAYS[way], cwd=ROOT, env=environment(value, extra), capture_output=True, timeout=30,
                          preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)


# The count printed where nobody can read it: standard output closed
# (`>&-`), or a pipe whose reader has gone (`| true`).
OUTPUT_CASES = [
    ("closed", "[demo] cannot write to standard output: Bad file descriptor\n"),
    ("unread", "[demo] cannot write to standard output: Broken pipe\n"),
]


def run_output_case(how):
    reader, writer = os.pipe()
    os.close(reader)
    try:
        return subprocess.run([sys.executable, "scripts/qvl_jobs.py", "demo"], cwd=ROOT,
                              env=environment("4", {}), stdout=writer, stderr=subprocess.PIPE, timeout=30,
                              preexec_fn=(lambda: os.close(1)) if how == "closed" else None)
    finally:
        os.close(writer)


def check_cases(caller):
    """Every case and OUTPUT_CASES, from this process's environment as it
    is: the problems, each naming the caller."""
    failures = []
    for case in CASES:
        value, extra, want = case[:3]
        cpus = case[3] if len(case) > 3 else None
        if want == CORES:
            want = str(len(cpus or MINE))
        for way in WAYS:
            r = run(way, value, extra, cpus)
            if isinstance(want, TooMany):
                line = ("[demo] OMP_NUM_THREADS='%s' asks for more than 999999 jobs: set QVL_JOBS to a whole number "
                        "from 1 to 999999\n" % want.shown).encode()
                if r.returncode != 2 or r.stdout != b"" or r.stderr != line:
                    failures.append("%s QVL_JOBS=%.80r %.200r: want status 2 and %r, got %d, %r, %r"
                                    % (way, value, extra, line[:200], r.returncode, r.stdout, r.stderr[:400]))
            elif isinstance(want, Refused):
                line = ("[demo] QVL_JOBS='%s' is not a number of jobs: give a whole number from 1 to 999999\n"
                        % (value if want.shown is None else want.shown)).encode()
                if r.returncode != 2 or r.stdout != b"" or r.stderr != line:
                    failures.append("%s QVL_JOBS=%.80r: want status 2 and %r, got %d, %r, %r"
                                    % (way, value, line[:200], r.returncode, r.stdout, r.stderr[:400]))
            elif r.returncode != 0 or r.stdout != (want + "\n").encode() or r.stderr != b"":
                failures.append("%s QVL_JOBS=%.80r %.200r on CPUs %s: want %s, got status %d, %r, %r"
                                % (way, value, extra, sorted(cpus or MINE), want, r.returncode, r.stdout,
                                   r.stderr[:400]))
    for how, line in OUTPUT_CASES:
        r = run_output_case(how)
        if r.returncode != 1 or r.stderr != line.encode():
            failures.append("standard output %s: want status 1 and %r, got %d, %r"
                            % (how, line, r.returncode, r.stderr[:400]))
    return ["from %s environment: %s" % (caller, f) for f in failures]


def main():
    failures = check_cases("this test's")
    # The same again from a shell that sets what changes a job count.
    os.environ.update(busy_shell(WORK.name))
    failures += check_cases("a busy shell's")
    for f in failures:
        print(f)
    total = 2 * (len(CASES) * len(WAYS) + len(OUTPUT_CASES))
    print("%d passed, %d failed" % (total - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
