#!/usr/bin/env python3
"""The number of build jobs the scripts that build use, for the shell
scripts (scripts/jobs.sh) and the Python ones (import qvl_jobs).

  python3 scripts/qvl_jobs.py <tag>   prints it, or refuses with status 2
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "bench"))
from shown import shown  # noqa: E402

JOBS = re.compile(r"[1-9][0-9]{0,5}")


def qvl_jobs(tag):
    """QVL_JOBS when it is set and not empty (a whole number from 1 to
    999999), else the cores this process may use as `nproc` counts them
    (it follows the CPU set and OMP_NUM_THREADS, os.cpu_count() does not).
    Any other value: one line on standard error and SystemExit(2)."""
    value = os.environ.get("QVL_JOBS", "")
    if value == "":
        try:
            r = subprocess.run(["nproc"], stdout=subprocess.PIPE, text=True, check=False)
            value = r.stdout.strip() if r.returncode == 0 else ""
        except OSError:
            value = ""
        if not JOBS.fullmatch(value):
            print("[%s] nproc gave no number of jobs: set QVL_JOBS to a whole number from 1 to 999999"
                  % shown(tag), file=sys.stderr)
            raise SystemExit(2)
        return value
    if not JOBS.fullmatch(value):
        print("[%s] QVL_JOBS='%s' is not a number of jobs: give a whole number from 1 to 999999"
              % (shown(tag), shown(value)), file=sys.stderr)
        raise SystemExit(2)
    return value


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: qvl_jobs.py <tag>", file=sys.stderr)
        sys.exit(2)
    print(qvl_jobs(sys.argv[1]))
