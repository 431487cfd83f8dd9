# shellcheck shell=bash disable=SC2034 # (run_state and the like are the sourcing script's)
# What the scripts of bench/ share. A script sets bench_tag (the prefix of
# its messages) and bench_usage (its usage line) and sources this file
# before anything else: the traps are set here first, before any program is
# started. Then root is the project's folder. The files named in bench_temp
# go when the script ends, and an interruption stops every run the script
# started, waits for it and ends the script with one line that says so.
#
# Every run of a runner or tool goes through bench_spawn, under coreutils
# timeout: timeout makes the run a process group of its own, so that a
# Ctrl-C in a terminal reaches the script alone (the script then stops its
# runs itself; a runner that took the signal would end its run early and
# with status 0, looking like a run that went well), and on SIGTERM it
# passes the signal to the whole group (a valgrind, a build tool's
# compilers) and kills the group 10 s later if it has not ended. A short
# command (cp, cmp, an awk that prints nothing) runs in the script's group
# through bench_quiet, what a command prints is taken with bench_capture,
# and a script composes its report and prints it at the end with
# bench_report.
#
# Two ways in which bash 5.2 loses a signal are kept out of the way here.
# A trap that runs while bash waits for a job can take the job's status
# with it (the job looks as if it still ran, and waiting for it again waits
# for the next child to end): while the script waits, a signal only stops
# the runs and is noted, and the script acts on it once the wait is over.
# And a trap that runs while bash parses a $(...) it is expanding is parsed
# as part of it and fails ("unexpected EOF while looking for matching `)'",
# status 2): the scripts have no $(...), only bench_capture.

# Every run is headless: the runners open no window and no sound device.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The runs going on (each the process id of its timeout, which leads the
# run's process group) and the files that go at the end.
bench_jobs=()
bench_temp=()
# While bench_defer is 1 a signal stops the runs and is noted in
# bench_pending, and bench_undefer acts on it.
bench_defer=0
bench_pending=""

# The longest text a message shows whole, as in the runner's messages.
bench_shown_bytes=4096

# bench_shown <variable> <text>: sets the variable to the text as messages
# show it, by the runner's rules (runtime/common/text_escape.h): valid UTF-8
# stays as it is; control bytes, DEL, the C1 controls and bytes that start
# no UTF-8 character become \xNN (tab, CR and LF \t, \r and \n), and a
# backslash \\, so that a name holding a newline or an escape sequence
# stays on its line and leaves the terminal alone. A text over 4,096 bytes
# is cut between two characters, with "...". (Its own names begin with _,
# so that none hides the caller's variable.)
bench_shown() {
  local LC_ALL=C
  local _text="$2" _out="" _piece _b _c _n _lo _hi _k _i=0 _len
  _len=${#_text}
  if [[ $_text != *[![:print:]]* && $_text != *\\* ]] && [ "$_len" -le "$bench_shown_bytes" ]; then
    printf -v "$1" '%s' "$_text"
    return 0
  fi
  while [ "$_i" -lt "$_len" ]; do
    if [ "$_i" -ge "$bench_shown_bytes" ]; then
      _out+="..."
      break
    fi
    printf -v _b '%d' "'${_text:_i:1}"
    ((_b < 0)) && ((_b += 256))
    _n=1
    if ((_b >= 0xC2 && _b <= 0xF4)); then
      ((_n = _b < 0xE0 ? 2 : (_b < 0xF0 ? 3 : 4)))
      ((_lo = _b == 0xE0 ? 0xA0 : (_b == 0xF0 ? 0x90 : 0x80)))
      ((_hi = _b == 0xED ? 0x9F : (_b == 0xF4 ? 0x8F : 0xBF)))
      if ((_i + _n > _len)); then
        _n=1
      else
        printf -v _c '%d' "'${_text:_i+1:1}"
        ((_c < 0)) && ((_c += 256))
        # A C1 control is valid UTF-8 that some terminals obey.
        if ((_c < _lo || _c > _hi)) || ((_b == 0xC2 && _c < 0xA0)); then _n=1; fi
        for ((_k = 2; _n > 1 && _k < _n; _k++)); do
          printf -v _c '%d' "'${_text:_i+_k:1}"
          ((_c < 0)) && ((_c += 256))
          if ((_c < 0x80 || _c > 0xBF)); then _n=1; fi
        done
      fi
    fi
    if ((_n > 1)); then
      _out+="${_text:_i:_n}"
    elif ((_b == 92)); then
      _out+="\\\\"
    elif ((_b == 9)); then
      _out+='\t'
    elif ((_b == 10)); then
      _out+='\n'
    elif ((_b == 13)); then
      _out+='\r'
    elif ((_b >= 0x20 && _b < 0x7F)); then
      _out+="${_text:_i:1}"
    else
      printf -v _piece '\\x%02x' "$_b"
      _out+="$_piece"
    fi
    ((_i += _n))
  done
  printf -v "$1" '%s' "$_out"
}

# bench_end <status> <line>: the script's last line, on standard error (fd
# 9, which stays the script's while runs go on). A signal from here on is
# ignored: it would add a second line.
bench_end() {
  trap '' INT TERM HUP
  printf '%s\n' "$2" >&9
  exit "$1"
}

# The script is ending: nothing is left to stop, and the removal is not cut
# short.
bench_cleanup() {
  trap '' INT TERM HUP
  if [ ${#bench_temp[@]} -gt 0 ]; then rm -rf -- "${bench_temp[@]}"; fi
}

# Sends SIGTERM to every run's timeout, which passes it to the run's group.
# A second one is ignored by timeout, so this may be done more than once.
bench_stop_runs() {
  local pid
  for pid in ${bench_jobs[@]+"${bench_jobs[@]}"}; do kill -TERM "$pid" 2>/dev/null || true; done
}

# bench_interrupted <signal> <status>: stops every run, waits for them
# (valgrind writes its profile as it ends, into the work folder) and ends
# the script with its one line. A run that does not end on SIGTERM is
# killed by its timeout 10 s later.
bench_interrupted() {
  trap '' INT TERM HUP
  local pid
  bench_stop_runs
  for pid in ${bench_jobs[@]+"${bench_jobs[@]}"}; do wait "$pid" 2>/dev/null || true; done
  # shellcheck disable=SC2154 # bench_tag is the sourcing script's
  bench_end "$2" "$bench_tag interrupted by $1 (its runs were stopped)"
}

# bench_signal <signal> <status>: the trap of SIGINT, SIGTERM and SIGHUP.
# The first signal is the one the script's line names.
bench_signal() {
  [ -n "$bench_pending" ] || bench_pending="$1 $2"
  bench_stop_runs
  if [ "$bench_defer" != 1 ]; then
    # shellcheck disable=SC2086 # "<signal> <status>"
    bench_interrupted $bench_pending
  fi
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

# While runs go on, the shell's own standard error is /dev/null, and fd 9
# is the script's: the shell says there that a run died of a signal (a
# crash, the kill 10 s after a stop), at whatever moment it learns of it,
# which may be as another command ends. bench_spawn turns it off with the
# first run, bench_wait back on once the last has been waited for.
exec 9>&2 # before the traps, which print there
trap bench_cleanup EXIT
trap 'bench_signal SIGINT 130' INT
trap 'bench_signal SIGTERM 143' TERM
trap 'bench_signal SIGHUP 129' HUP

# bench_capture <variable> <command...>: sets the variable to what the
# command prints, without its last newlines, and returns its status, as
# variable="$(command...)" would. Written with backquotes, which bash does
# not parse again as it expands them (see above).
bench_capture() {
  local bench_captured
  # shellcheck disable=SC2006 # see above
  bench_captured=`"${@:2}"` || return
  printf -v "$1" '%s' "$bench_captured"
}

# bench_pwd <directory> [-P]: prints the directory's absolute path (with -P
# its real path), for bench_capture.
bench_pwd() {
  CDPATH='' cd ${2:+"$2"} -- "$1" 2>/dev/null && pwd ${2:+"$2"}
}

# bench_dir_path <variable> <directory> [-P]: sets the variable to the
# directory's absolute path (with -P its real path). A relative one is
# taken from the current folder as written: cd would take "-" as the
# previous folder.
bench_dir_path() {
  local dir="$2"
  case $dir in /*) ;; *) dir="./$dir" ;; esac
  bench_capture "$1" bench_pwd "$dir" "${3:-}"
}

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

# A failed run or a missing file: one line on standard error, status 1.
# Outside text in it (paths, what a run printed) is shown by bench_shown.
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

# bench_max_args <most> <count>
bench_max_args() {
  [ "$2" -le "$1" ] || bench_usage_error "$2 arguments, at most $1"
}

# bench_count <variable> <what> <value> [most]: sets the variable to a whole
# number from 1 (to most).
bench_count() {
  local shown
  bench_shown shown "$3"
  [[ $3 =~ ^[1-9][0-9]*$ ]] || bench_usage_error "$2 '$shown' is not a whole number from 1"
  if [ -n "${4:-}" ] && { [ ${#3} -gt ${#4} ] || [ "$3" -gt "$4" ]; }; then
    bench_usage_error "$2 '$shown' is more than $4"
  fi
  printf -v "$1" '%s' "$3"
}

# bench_frames <variable> <value>: the frames of a run. The play holds two
# directives per jump and the runner reads at most 4,096.
bench_frames() {
  bench_count "$1" frames "$2" 160000
}

# bench_build <variable> <what> <directory>: sets the variable to the
# absolute path of a build directory that holds a runner, and
# <variable>_shown to that path as messages show it.
bench_build() {
  local shown
  bench_shown shown "$3"
  [ -d "$3" ] || bench_usage_error "$2 '$shown' is not a directory"
  [ -f "$3/host/quarvel" ] ||
    bench_usage_error "$2 '$shown' has no host/quarvel (not a build directory, or not built: scripts/build)"
  bench_dir_path "$1" "$3" || bench_usage_error "$2 '$shown' cannot be entered"
  bench_shown "$1_shown" "${!1}"
}

# bench_need <file...>: files a build makes besides its runner.
bench_need() {
  local f shown
  for f in "$@"; do
    bench_shown shown "$f"
    [ -f "$f" ] || bench_fail "$shown is missing: build first (scripts/build)"
  done
}

# bench_need_valgrind: the callgrind counts need it (scripts/install-deps
# installs it; a machine set up otherwise may lack it).
bench_need_valgrind() {
  command -v valgrind >/dev/null || bench_fail "valgrind is missing (scripts/install-deps, or apt-get install valgrind)"
}

# bench_ignoring_signals <command...>: the command, with SIGINT, SIGTERM and
# SIGHUP ignored (for bench_capture: in the command's own shell).
bench_ignoring_signals() {
  trap '' INT TERM HUP
  "$@"
}

# bench_mktemp <variable> <mktemp arguments...>: a new file or folder in
# /tmp, removed at the end. mktemp runs to its end whatever signal comes
# (one that comes first ends it before it makes anything), and the name it
# made is in bench_temp before the signal is acted on.
bench_mktemp() {
  local made=""
  bench_defer=1
  bench_capture made bench_ignoring_signals mktemp "${@:2}" 2>/dev/null || made=""
  if [ -n "$made" ]; then bench_temp+=("$made"); fi
  bench_undefer
  [ -n "$made" ] || bench_fail "mktemp could not make a temporary file or folder in /tmp"
  printf -v "$1" '%s' "$made"
}

# bench_workdir <prefix>: sets work to a new folder in /tmp, removed at the end.
bench_workdir() {
  bench_mktemp work -d "/tmp/$1_XXXXXX"
}

# bench_play <file> <frames>: bench/fixture_game_play.txt and the jumps of
# the walk, one B press every 80 frames, for the whole run.
bench_play() {
  local i
  # shellcheck disable=SC2154 # root is set at the end of this file, by name
  bench_quiet cp -- "$root/bench/fixture_game_play.txt" "$1"
  for ((i = 0; i <= $2 / 80; i++)); do printf 'PRESS B 60\nWAIT 80\n'; done >>"$1"
}

# bench_mode <variable> <interp 0|1>
bench_mode() {
  if [ "$2" = 1 ]; then printf -v "$1" 'forced interpreter'; else printf -v "$1" 'native'; fi
}

# bench_run_name <variable> <interp 0|1> <side new|ref> [what (run)]: names
# a run for a message, "native run of build <dir>", from the script's build
# and ref.
bench_run_name() {
  local mode
  # shellcheck disable=SC2154 # build_shown is the sourcing script's
  local side="build $build_shown"
  # shellcheck disable=SC2154 # ref_shown is the sourcing script's
  if [ "$3" = ref ]; then side="reference build $ref_shown"; fi
  bench_mode mode "$2"
  printf -v "$1" '%s %s of %s' "$mode" "${4:-run}" "$side"
}

# bench_spawn <folder> <stdout file> <stderr file, or - for with stdout>
# <command...>: starts the command in the folder under timeout, as a job;
# sets bench_pid. The job keeps none of the script's output open: a caller
# reading it is never held by a job. A signal between the start of the job
# and its entry in bench_jobs is acted on once it is there, so that the job
# is stopped with the rest.
bench_spawn() {
  local dir="$1" out="$2" err="$3"
  shift 3
  bench_defer=1
  if [ ${#bench_jobs[@]} = 0 ]; then exec 2>/dev/null; fi
  if [ "$err" = - ]; then
    { { CDPATH='' cd -- "$dir" && exec timeout -k 10s 0 "$@"; } >"$out" 2>&1 </dev/null 9>&-; } 2>/dev/null &
  else
    { { CDPATH='' cd -- "$dir" && exec timeout -k 10s 0 "$@"; } >"$out" 2>"$err" </dev/null 9>&-; } 2>/dev/null &
  fi
  bench_pid=$!
  bench_jobs+=("$bench_pid")
  bench_undefer
}

# bench_wait <pid>: waits for a job of bench_spawn; sets bench_status (a
# crash of the command shows as 128 and its signal; the shell's report of
# it goes to /dev/null, as above).
bench_wait() {
  local pid left=()
  bench_status=0
  bench_defer=1
  wait "$1" 2>/dev/null || bench_status=$?
  bench_undefer
  for pid in "${bench_jobs[@]}"; do
    if [ "$pid" != "$1" ]; then left+=("$pid"); fi
  done
  bench_jobs=(${left[@]+"${left[@]}"})
  if [ ${#bench_jobs[@]} = 0 ]; then exec 2>&9; fi
}

# bench_last_line <pattern> <file>: the last line of the file that matches
# the pattern (grep's), or nothing, for bench_capture.
bench_last_line() {
  grep -a -- "$1" "$2" | tail -n 1 || true
}

# bench_collected <callgrind log>: the instructions callgrind counted, from
# its last "Collected" line, for bench_capture.
bench_collected() {
  sed -nE 's/.*Collected : ([0-9]+).*/\1/p' -- "$1" | tail -n 1
}

# bench_check <name> <status> <stdout file> <frames>: the one judgement of a
# runner's run. It counts only when the runner exited with status 0 and its
# last benchmark line says the run is complete, of the frames asked, with a
# state digest; anything else ends the script with one line naming the run.
# Sets run_line, run_state and run_audio (empty when the line has none).
bench_check() {
  local what="$1" status="$2" out="$3" frames="$4" counted="no count of"
  [ "$status" = 0 ] || bench_fail "$what: the runner exited with status $status"
  bench_capture run_line bench_last_line '^QUARVELRECOMP_BENCHMARK ' "$out"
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

# The project's folder, from the script's (bench_here, where the sourcing
# script found this file).
# shellcheck disable=SC2154 # bench_here is the sourcing script's
if ! bench_dir_path root "$bench_here/.."; then
  bench_shown bench_here_shown "$bench_here"
  bench_fail "cannot enter the project's folder, $bench_here_shown/.."
fi
