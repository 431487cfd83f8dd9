# shellcheck shell=bash
# Sourced by the scripts that build: qvl_jobs <tag> prints QVL_JOBS when it
# is set and not empty (a whole number from 1 to 999999; "04" is 4), else
# the number of cores: an empty QVL_JOBS counts as unset. Any other value gives one line on
# standard error, "[<tag>] QVL_JOBS=..." with the value shown escaped, and
# status 2:
#   jobs="$(qvl_jobs <tag>)" || exit 2
# scripts/qvl_jobs.py does the work, for the Python scripts too.
qvl_jobs_py="$(CDPATH='' cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)/qvl_jobs.py"
qvl_jobs() {
  python3 "$qvl_jobs_py" "$1"
}
