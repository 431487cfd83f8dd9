#!/usr/bin/env python3
"""scripts/jobs.sh: the QVL_JOBS values the build scripts take and refuse.

Each case sources jobs.sh in bash and prints `qvl_jobs demo` with QVL_JOBS
set, empty or unset, and checks the job count, or the one refusal line and
status 2.
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORES = str(os.cpu_count())
REFUSED = None

CASES = [
    # (QVL_JOBS, or None for unset; what qvl_jobs prints, or REFUSED)
    (None, CORES),
    ("", CORES),  # set but empty counts as unset
    ("1", "1"),
    ("4", "4"),
    ("999999", "999999"),
    ("0", REFUSED),
    ("04", REFUSED),
    ("1000000", REFUSED),
    ("-3", REFUSED),
    ("1.5", REFUSED),
    ("abc", REFUSED),
    (" 4", REFUSED),
    ("4\n", REFUSED),
]


def run(value):
    env = dict(os.environ)
    env.pop("QVL_JOBS", None)
    if value is not None:
        env["QVL_JOBS"] = value
    return subprocess.run(["bash", "-c", '. scripts/jobs.sh; jobs="$(qvl_jobs demo)" || exit 2; echo "$jobs"'],
                          cwd=ROOT, env=env, capture_output=True, text=True, timeout=30)


def main():
    failures = []
    for value, want in CASES:
        r = run(value)
        if want is REFUSED:
            line = "[demo] QVL_JOBS='%s' is not a number of jobs: give a whole number from 1 to 999999\n" % value
            if r.returncode != 2 or r.stdout != "" or r.stderr != line:
                failures.append("QVL_JOBS=%r: want status 2 and %r, got %d, %r, %r"
                                % (value, line, r.returncode, r.stdout, r.stderr))
        elif r.returncode != 0 or r.stdout != want + "\n" or r.stderr != "":
            failures.append("QVL_JOBS=%r: want %s, got status %d, %r, %r"
                            % (value, want, r.returncode, r.stdout, r.stderr))
    for f in failures:
        print(f)
    print("%d passed, %d failed" % (len(CASES) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
