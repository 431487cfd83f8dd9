# shellcheck shell=bash disable=SC2034 # (run_state and the like are the sourcing script's)
# What the scripts of bench/ share. A script sets root (the project's
# folder), bench_tag (the prefix of its messages) and bench_usage (its usage
# line), then sources this file, which sets the traps at once: the files
# named in bench_temp go when the script ends, and an interruption stops
# every run the script started, waits for it and ends the script with one
# line that says so.
#
# Every run of a runner or tool goes through bench_spawn: each is a job of
# its own process group, so that a Ctrl-C in a terminal reaches the script
# alone (the script then stops its runs itself; a runner that took the
# signal would end its run early and with status 0, looking like a run that
# went well), and so that stopping one stops whatever it started (a
# valgrind, a build tool's compilers). A short command (cp, cmp, an awk
# that prints nothing) runs in the script's group through bench_quiet, and a
# script composes its report and prints it at the end with bench_report.

# Every run is headless: the runners open no window and no sound device.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

bench_jobs=()
bench_temp=()
# While bench_defer is 1 a signal is only noted in bench_pending, and acted
# on by bench_undefer.
bench_defer=0
bench_pending=""

# bench_end <status> <line>: the script's last line, on standard error. A
# signal from here on is ignored: it would add a second line.
bench_end() {
  trap '' INT TERM HUP
  echo "$2" >&2
  exit "$1"
}

# A failed run or a missing file: one line on standard error, status 1.
bench_fail() {
  # shellcheck disable=SC2154 # bench_tag is the sourcing script's
  bench_end 1 "$bench_tag $*"
}

# Arguments that make no sense: one line naming the one at fault, with the
# usage line, and status 2.
bench_usage_error() {
  # shellcheck disable=SC2154 # bench_tag and bench_usage are the sourcing script's
  bench_end 2 "$bench_tag $*; usage: $bench_usage"
}

# The script is ending: nothing is left to stop, and the removal is not cut
# short.
bench_cleanup() {
  trap '' INT TERM HUP
  if [ ${#bench_temp[@]} -gt 0 ]; then rm -rf -- "${bench_temp[@]}"; fi
}

# bench_interrupted <signal> <status>: stops every run, waits for them and
# ends the script with its one line.
bench_interrupted() {
  trap '' INT TERM HUP
  local pid watchdog
  if [ ${#bench_jobs[@]} -gt 0 ]; then
    for pid in "${bench_jobs[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    # The runners end their run at the next frame; one that has not ended
    # within 10 s is killed, so that the script never waits for good.
    set -m
    (
      sleep 10
      for pid in "${bench_jobs[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
    ) >/dev/null 2>&1 &
    watchdog=$!
    set +m
    # Waited for before the work folder goes: a valgrind still writing its
    # profile would write into a removed folder.
    for pid in "${bench_jobs[@]}"; do wait "$pid" 2>/dev/null || true; done
    kill -KILL -- "-$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
  fi
  echo "$bench_tag interrupted by $1 (its runs were stopped)" >&2
  exit "$2"
}

# bench_signal <signal> <status>: the trap of SIGINT, SIGTERM and SIGHUP.
bench_signal() {
  if [ "$bench_defer" = 1 ]; then
    [ -n "$bench_pending" ] || bench_pending="$1 $2"
    return 0
  fi
  bench_interrupted "$1" "$2"
}

# Ends a stretch begun with bench_defer=1: a signal noted meanwhile
# interrupts the script now.
bench_undefer() {
  bench_defer=0
  if [ -n "$bench_pending" ]; then
    # shellcheck disable=SC2086 # "<signal> <status>"
    bench_interrupted $bench_pending
  fi
}

trap bench_cleanup EXIT
trap 'bench_signal SIGINT 130' INT
trap 'bench_signal SIGTERM 143' TERM
trap 'bench_signal SIGHUP 129' HUP

# bench_quiet <command...>: a short command in the foreground. A signal to
# the script's process group ends the command too, and the shell would say
# so ("Terminated", "Hangup") before the script's own line: here the shell's
# standard error is /dev/null (the command's is not), and the signal is
# acted on once the command has ended.
bench_quiet() {
  local status=0
  bench_defer=1
  { "$@" 2>&3 3>&-; } 3>&2 2>/dev/null || status=$?
  bench_undefer
  return "$status"
}

# bench_report <text>: the figures, printed whole in one write at the end
# of the script (every run has ended): a signal now is ignored rather than
# cutting the report short.
bench_report() {
  trap '' INT TERM HUP
  printf '%s' "$1"
}

# bench_keep <file>: a file of bench_temp that stays after all.
bench_keep() {
  local f left=()
  for f in "${bench_temp[@]}"; do
    if [ "$f" != "$1" ]; then left+=("$f"); fi
  done
  bench_temp=(${left[@]+"${left[@]}"})
}

# bench_max_args <most> <count>
bench_max_args() {
  [ "$2" -le "$1" ] || bench_usage_error "$2 arguments, at most $1"
}

# bench_count <variable> <what> <value> [most]: sets the variable to a whole
# number from 1 (to most).
bench_count() {
  [[ $3 =~ ^[1-9][0-9]*$ ]] || bench_usage_error "$2 '$3' is not a whole number from 1"
  if [ -n "${4:-}" ] && { [ ${#3} -gt ${#4} ] || [ "$3" -gt "$4" ]; }; then
    bench_usage_error "$2 '$3' is more than $4"
  fi
  printf -v "$1" '%s' "$3"
}

# bench_frames <variable> <value>: the frames of a run. The play holds two
# directives per jump and the runner reads at most 4,096.
bench_frames() {
  bench_count "$1" frames "$2" 160000
}

# bench_build <variable> <what> <directory>: sets the variable to the
# absolute path of a build directory that holds a runner.
bench_build() {
  [ -d "$3" ] || bench_usage_error "$2 '$3' is not a directory"
  [ -f "$3/host/quarvel" ] ||
    bench_usage_error "$2 '$3' has no host/quarvel (not a build directory, or not built: scripts/build)"
  local dir
  dir="$(CDPATH='' cd -- "$3" && pwd)"
  printf -v "$1" '%s' "$dir"
}

# bench_need <file...>: files a build makes besides its runner.
bench_need() {
  local f
  for f in "$@"; do
    [ -f "$f" ] || bench_fail "$f is missing: build first (scripts/build)"
  done
}

# bench_need_valgrind: the callgrind counts need it, and scripts/install-deps
# does not install it.
bench_need_valgrind() {
  command -v valgrind >/dev/null || bench_fail "valgrind is missing (apt-get install valgrind)"
}

# bench_workdir <prefix>: sets work to a new folder in /tmp, removed at the end.
bench_workdir() {
  work="$(mktemp -d "/tmp/$1_XXXXXX")"
  bench_temp+=("$work")
}

# bench_play <file> <frames>: bench/fixture_game_play.txt and the jumps of
# the walk, one B press every 80 frames, for the whole run.
bench_play() {
  local i
  # shellcheck disable=SC2154 # root is the sourcing script's
  bench_quiet cp -- "$root/bench/fixture_game_play.txt" "$1"
  for ((i = 0; i <= $2 / 80; i++)); do printf 'PRESS B 60\nWAIT 80\n'; done >>"$1"
}

# bench_mode <interp 0|1>
bench_mode() {
  if [ "$1" = 1 ]; then echo "forced interpreter"; else echo "native"; fi
}

# bench_run_name <interp 0|1> <side new|ref> [what (run)]: names a run for a
# message, "native run of build <dir>", from the script's build and ref.
bench_run_name() {
  # shellcheck disable=SC2154 # build is the sourcing script's
  local side="build $build"
  # shellcheck disable=SC2154 # ref is the sourcing script's
  if [ "$2" = ref ]; then side="reference build $ref"; fi
  echo "$(bench_mode "$1") ${3:-run} of $side"
}

# bench_spawn <folder> <stdout file> <stderr file, or - for with stdout>
# <command...>: starts the command in the folder as a job; sets bench_pid.
# The job's shell waits for the command whatever signal it gets, so that the
# job ends only once the command has; it reports a crash of the command
# to /dev/null, and its own status is the command's. It keeps none of the
# script's output open: a caller reading it is never held by a job. A
# signal between the start of the job and its entry in bench_jobs is acted
# on once it is there, so that the job is stopped with the rest.
bench_spawn() {
  local dir="$1" out="$2" err="$3"
  shift 3
  bench_defer=1
  set -m
  (
    trap : INT TERM HUP
    set +e
    CDPATH='' cd -- "$dir" || exit 1
    if [ "$err" = - ]; then "$@" >"$out" 2>&1 </dev/null; else "$@" >"$out" 2>"$err" </dev/null; fi
    exit $?
  ) >/dev/null 2>&1 &
  bench_jobs+=("$!")
  bench_pid=$!
  set +m
  bench_undefer
}

# bench_wait <pid>: waits for a job of bench_spawn; sets bench_status.
bench_wait() {
  local pid left=()
  bench_status=0
  wait "$1" || bench_status=$?
  for pid in "${bench_jobs[@]}"; do
    if [ "$pid" != "$1" ]; then left+=("$pid"); fi
  done
  bench_jobs=(${left[@]+"${left[@]}"})
}

# bench_check <name> <status> <stdout file> <frames>: the one judgement of a
# runner's run. It counts only when the runner exited with status 0 and its
# last benchmark line says the run is complete, of the frames asked, with a
# state digest; anything else ends the script with one line naming the run.
# Sets run_line, run_state and run_audio (empty when the line has none).
bench_check() {
  local what="$1" status="$2" out="$3" frames="$4" counted="no count of"
  [ "$status" = 0 ] || bench_fail "$what: the runner exited with status $status"
  run_line="$(grep -a '^QUARVELRECOMP_BENCHMARK ' "$out" | tail -n 1 || true)"
  [ -n "$run_line" ] || bench_fail "$what: the runner printed no benchmark line"
  if [[ $run_line =~ \"frames\":([0-9]+), ]]; then counted="${BASH_REMATCH[1]} of"; fi
  [[ $run_line =~ \"complete\":true[,}] ]] ||
    bench_fail "$what: the benchmark line does not say the run is complete ($counted $frames frames)"
  [ "$counted" = "$frames of" ] || bench_fail "$what: the benchmark line is not of $frames frames ($counted $frames)"
  [[ $run_line =~ \"state_fnv1a64\":\"([0-9A-F]+)\" ]] || bench_fail "$what: no state digest in the benchmark line"
  run_state="${BASH_REMATCH[1]}"
  run_audio=""
  if [[ $run_line =~ \"audio_state_fnv1a64\":\"([0-9A-F]+)\" ]]; then run_audio="${BASH_REMATCH[1]}"; fi
}

# bench_run <name> <frames> <folder> <stdout file> <stderr file> <command...>:
# one run of a runner, waited for and judged by bench_check.
bench_run() {
  local what="$1" frames="$2" dir="$3" out="$4" err="$5"
  shift 5
  bench_spawn "$dir" "$out" "$err" "$@"
  bench_wait "$bench_pid"
  bench_check "$what" "$bench_status" "$out" "$frames"
}
