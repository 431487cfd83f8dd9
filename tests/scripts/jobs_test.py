#!/usr/bin/env python3
"""scripts/jobs.sh: the QVL_JOBS values the build scripts take and refuse.

Each case sources jobs.sh in bash and prints `qvl_jobs demo` with QVL_JOBS
set, empty or unset, and checks the job count, or the one refusal line and
status 2.

Unset or empty, QVL_JOBS stands for the cores this process may use, which
is what `nproc` says in the same environment: it follows the CPU affinity
(taskset, a container's CPU set) and OMP_NUM_THREADS, which os.cpu_count()
does not.
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORES = "cores"  # what `nproc` says in the case's environment
REFUSED = None

CASES = [
    # (QVL_JOBS, or None for unset; other environment; what qvl_jobs prints,
    # or REFUSED)
    (None, {}, CORES),
    ("", {}, CORES),  # set but empty counts as unset
    # Fewer cores than the machine has: nproc follows OMP_NUM_THREADS (and
    # the CPU affinity the test itself runs under).
    (None, {"OMP_NUM_THREADS": "1"}, CORES),
    ("", {"OMP_NUM_THREADS": "2"}, CORES),
    ("3", {"OMP_NUM_THREADS": "1"}, "3"),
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
    ("4\n", {}, REFUSED),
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


def run(value, extra):
    return subprocess.run(["bash", "-c", '. scripts/jobs.sh; jobs="$(qvl_jobs demo)" || exit 2; echo "$jobs"'],
                          cwd=ROOT, env=environment(value, extra), capture_output=True, text=True, timeout=30)


def main():
    failures = []
    for value, extra, want in CASES:
        if want == CORES:
            want = cores(extra)
        r = run(value, extra)
        if want is REFUSED:
            line = "[demo] QVL_JOBS='%s' is not a number of jobs: give a whole number from 1 to 999999\n" % value
            if r.returncode != 2 or r.stdout != "" or r.stderr != line:
                failures.append("QVL_JOBS=%r: want status 2 and %r, got %d, %r, %r"
                                % (value, line, r.returncode, r.stdout, r.stderr))
        elif r.returncode != 0 or r.stdout != want + "\n" or r.stderr != "":
            failures.append("QVL_JOBS=%r %r: want %s, got status %d, %r, %r"
                            % (value, extra, want, r.returncode, r.stdout, r.stderr))
    for f in failures:
        print(f)
    print("%d passed, %d failed" % (len(CASES) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
