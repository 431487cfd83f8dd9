#!/usr/bin/env python3
"""The number of build jobs the scripts that build use, for the shell
scripts (scripts/jobs.sh) and the Python ones (import qvl_jobs).

  python3 scripts/qvl_jobs.py <tag>   prints it, or refuses with status 2;
                                      a count it cannot print is one line
                                      and status 1
"""
import errno
import os
import re
import sys

# The escaper beside this file, found by a path set here, first: python3 -P,
# -I or PYTHONSAFEPATH leave the script's folder off the import path, and a
# folder of PYTHONPATH may hold a shown.py of its own.
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from shown import shown  # noqa: E402

# A count of jobs as written: leading zeros are taken ("04" is 4).
JOBS = re.compile(r"0*([1-9][0-9]{0,5})")
MOST_JOBS = 999999
# strtoul's answer for digits past its range, which nproc takes as they come.
ULONG_MAX = 2 ** 64 - 1
C_SPACE = " \t\n\v\f\r"


def omp_count(value):
    """An OpenMP thread variable's count, or 0 for none:
    blanks around it allowed, its first number taken where a comma follows
    (a list of counts), anything else (a sign, no digits, other text after
    them) ignored."""
    if value is None:
        return 0
    text = value.lstrip(C_SPACE)
    digits = re.match(r"[0-9]+", text)
    if not digits:
        return 0
    rest = text[digits.end():].lstrip(C_SPACE)
    if rest and not rest.startswith(","):
        return 0
    # Told by its length past 20 digits: int() refuses a text of thousands.
    number = digits.group(0).lstrip("0") or "0"
    return ULONG_MAX if len(number) > 20 else min(int(number), ULONG_MAX)


def cores():
    """The cores this process may use: the CPUs of its affinity (a CPU set,
    taskset), OMP_NUM_THREADS in their place when it holds a count, and
    either capped by OMP_THREAD_LIMIT when it holds one. os.cpu_count()
    follows none of them. A cgroup's CPU quota (cpu.max) is not followed:
    where one should set the jobs, QVL_JOBS does."""
    threads = omp_count(os.environ.get("OMP_NUM_THREADS"))
    limit = omp_count(os.environ.get("OMP_THREAD_LIMIT")) or ULONG_MAX
    return min(threads or len(os.sched_getaffinity(0)), limit)


def qvl_jobs(tag):
    """QVL_JOBS when it is set and not empty (a whole number from 1 to
    999999, printed without the leading zeros it may be written with), else
    cores(). Any other value, or a count of cores past 999999 (only an
    OMP_NUM_THREADS asks for that many, and an OMP_THREAD_LIMIT of at most
    999999 caps it below): one line on standard error and SystemExit(2)."""
    value = os.environ.get("QVL_JOBS", "")
    if value == "":
        count = cores()
        if count > MOST_JOBS:
            print("[%s] OMP_NUM_THREADS='%s' asks for more than %d jobs: set QVL_JOBS to a whole number from 1 "
                  "to %d" % (shown(tag), shown(os.environ.get("OMP_NUM_THREADS", "")), MOST_JOBS, MOST_JOBS),
                  file=sys.stderr)
            raise SystemExit(2)
        return str(count)
    jobs = JOBS.fullmatch(value)
    if not jobs:
        print("[%s] QVL_JOBS='%s' is not a number of jobs: give a whole number from 1 to 999999"
              % (shown(tag), shown(value)), file=sys.stderr)
        raise SystemExit(2)
    return jobs.group(1)


def print_count(tag, count):
    """The count on standard output, written at once: a standard output
    closed (>&-) or read by nobody any more (| true) is one line on standard
    error and SystemExit(1), not a traceback or a count lost unsaid."""
    try:
        if sys.stdout is None:
            # Python leaves it None when descriptor 1 was closed at start.
            raise OSError(errno.EBADF, os.strerror(errno.EBADF))
        data = (count + "\n").encode()
        while data:
            data = data[os.write(sys.stdout.fileno(), data):]
    except OSError as e:
        try:
            os.write(2, ("[%s] cannot write to standard output: %s\n" % (shown(tag), e.strerror)).encode())
        except OSError:
            pass
        raise SystemExit(1)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: qvl_jobs.py <tag>", file=sys.stderr)
        sys.exit(2)
    print_count(sys.argv[1], qvl_jobs(sys.argv[1]))
