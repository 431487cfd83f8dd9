# shellcheck shell=bash
# Sourced by the scripts that build: qvl_jobs <tag> prints QVL_JOBS when it
# is set and not empty (a whole number from 1 to 999999), else the number of
# cores: an empty QVL_JOBS counts as unset. Any other value gives one line on
# standard error, "[<tag>] QVL_JOBS=...", and status 2:
#   jobs="$(qvl_jobs <tag>)" || exit 2
qvl_jobs() {
  local jobs="${QVL_JOBS:-$(nproc)}"
  if ! [[ "$jobs" =~ ^[1-9][0-9]{0,5}$ ]]; then
    echo "[$1] QVL_JOBS='${QVL_JOBS-}' is not a number of jobs: give a whole number from 1 to 999999" >&2
    return 2
  fi
  echo "$jobs"
}
