#!/usr/bin/env python3
"""The benchmark scripts of bench/ on stand-in builds.

A stand-in build is a directory laid out like a build whose host/quarvel
(and bench/bench_sound_fm) are small shell scripts: each prints a benchmark
line with a chosen state digest and figures, exits with a chosen status,
prints no line, a line of a run that stopped early, crashes, sleeps until
it is stopped or leaves a process of its own behind, as a case asks. A
stand-in valgrind (and cmake and ccache, for bench/position_cost) goes
first on PATH: it runs the program, which tells it its instruction count
through a file, and writes that count the way callgrind does. Every
stand-in notes its process id and the folder or file it was given, so that
a case can check that none is left running and that the script removed its
work folder. The scripts run with the Python that runs this test (a
python3 on PATH before the rest).

A script must print its figures when every run went well; when one failed,
diverged, stopped early or printed nothing, end with one line on standard
error naming it, a non-zero status and no figure; refuse arguments it
cannot use with one line and its usage (status 2) before any run, the
argument shown escaped; run no runner in a build's folder; and,
interrupted, stop its runs and end with one line of its own that says so.
Besides signals sent from outside when the stand-ins are asleep, a small
library preloaded into every process of a script (FAULTS, built with cc)
signals the script at moments no outside timing reaches: as it starts its
first program, as a run's command is about to start, as it reaps a run,
right after it has made its work folder. Besides: a script started with a
signal ignored (as nohup leaves SIGHUP) must keep ignoring it, its runs
too; one killed with SIGKILL must leave no process of a run going; one
sent signals that wait together must act on the highest-numbered; one
started with SIGCHLD ignored, on a Python without os.pidfd_open (or whose
os.pidfd_open fails), with nobody reading its standard output or with it
closed must still judge each run, or end with one line.
"frame_split" stands for bench/frame_split.py, given profiles of its own;
"shown" for scripts/shown.py, the scripts' escaper, held to the runner's.

  bench_scripts_test.py [script...]   (all scripts without one)
QVL_BENCH_DIR points the test at other copies of the scripts (a folder
laid out like bench/, with its parent as the project root).
"""
import os
import re
import resource
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from clean_env import busy_shell, clean_env, decoys  # noqa: E402

BENCH = os.environ.get("QVL_BENCH_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")
BENCH = os.path.abspath(BENCH)

# The stand-in runner. A behaviour is "ok", "exit:<status>" (the benchmark
# line, then that status), "short" (a line of one frame less than asked that
# still says complete), "stopped" (the line of a run ended early: half the
# frames, "complete":false), "noline", "crash", "sleep" (until SIGINT or
# SIGTERM, then the line of a stopped run and status 0, as the runner ends
# an interrupted run), "sleep:<frames>" (that only on a run of that many
# frames) or "reap" (as "ok", but first it names itself, the first process
# of the run, in the file QVL_TEST_SIGNAL_AT_REAP names: FAULTS then
# signals the script as it reaps that process), chosen per mode
# (QUARVEL_FORCE_INTERP 0 or 1); "leave" (as "ok", but it leaves a process
# of its own asleep in its process group as it ends) or "stray" (as "sleep",
# with a process of its own in its group that ignores SIGTERM, SIGINT and
# SIGHUP: only SIGKILL ends it), "pair" (as "sleep", with a process of its
# own in its group that sleeps too: each notes "termed" as SIGTERM reaches
# it, the partner only half a second later, as valgrind takes a while to
# write its profile, and the runner's act ends its own sleep, not its
# partner's), "late" (as "sleep", but as SIGTERM or SIGINT comes it first
# starts a process in its group, waits for it and notes the status it ended
# with), "hold" (asleep until SIGUSR1, then as "ok"),
# "line:<frames>:<complete>" (one
# benchmark line of those two fields as written, "all" the frames asked,
# status 0), "twolines" (a whole line, then the line of a stopped run) or
# "nested" (a benchmark line of 100,000 nested "["), "longline" or
# "longerr" (as "ok", after a line of 300,000,000 bytes on its standard
# output or standard error). A rollback probe run
# prints the probe's
# summary (its first pass after 105 frames, then one
# every 97, unless the case sets the passes, with the divergences and
# asymmetric restores the case sets) and exits with its own status. With
# --hash-frames it prints each frame's size and hash (the first @WIDE@
# frames @WIDTH@ x 224, the rest 256 x 224 but the last @TALL@, 256 x 240; the
# hash of frame i is 7 i + the mode + @SALT@), unless the case turns that
# off. Its WAV capture is "RIFF @WAV@" and the mode, after @WAVSIZE@ zero
# bytes (a sparse file, which takes no room on the disk).
# Like the runner, it writes a file beside itself.
RUNNER = r"""#!/usr/bin/env bash
echo "runner $$ $PWD" >>"@LOG@"
: >>"${0%/*}/evidence.toml"
interp="${QUARVEL_FORCE_INTERP:-0}"
frames=0 wav="" hashes=0
while [ $# -gt 0 ]; do
  case "$1" in
    --benchmark) frames="$2"; shift ;;
    --wav) wav="$2"; shift ;;
    --hash-frames) hashes=1; shift ;;
  esac
  shift
done
if [ "$interp" = 1 ]; then act="@ACT1@" fps="@FPS1@" ir="@IR1@"; else act="@ACT0@" fps="@FPS0@" ir="@IR0@"; fi
case "$act" in sleep:*) if [ "${act#sleep:}" = "$frames" ]; then act=sleep; else act=ok; fi ;; esac
if [ "$act" = reap ] && [ -n "${QVL_TEST_SIGNAL_AT_REAP:-}" ]; then echo "$$" >"$QVL_TEST_SIGNAL_AT_REAP"; fi
line() {
  echo "QUARVELRECOMP_BENCHMARK {\"game\":\"fixture\",\"frames\":$1,\"seconds\":1.0,\"fps\":$fps,\"ms_per_frame\":1.0,\"cpu_seconds\":1.0,\"cpu_fps\":$fps,\"cpu_cycles\":1,\"cycles_per_frame\":1.0,\"state_fnv1a64\":\"@DIGEST@\",\"audio_state_fnv1a64\":\"00000000000000A0\",\"vdp_plane_impl\":\"x\",\"workload_scope\":\"uncapped-core\",\"requested_frames\":$frames,\"complete\":$2}"
}
if [ "$act" = leave ]; then
  sleep 600 &
  echo "left $! $PWD" >>"@LOG@"
  act=ok
fi
if [ "$act" = stray ]; then
  (trap '' TERM INT HUP; exec sleep 600) &
  echo "stray $! $PWD" >>"@LOG@"
  act=sleep
fi
if [ "$act" = pair ]; then
  (trap 'sleep 0.5; echo "termed $BASHPID partner" >>"@LOG@"; exit 0' TERM
   sleep 600 &
   echo "sleep $! $PWD" >>"@LOG@"
   echo "asleep $BASHPID $PWD" >>"@LOG@"
   wait) &
  act=sleep
  term='echo "termed $$ runner" >>"@LOG@"; '
fi
if [ "$act" = late ]; then
  term='sleep 600 & late=$!; wait "$late"; echo "latestatus $late $?" >>"@LOG@"; '
  act=sleep
fi
if [ "$act" = hold ]; then
  trap 'kill "$nap"' USR1
  sleep 600 &
  nap=$!
  echo "sleep $nap $PWD" >>"@LOG@"
  echo "asleep $$ $PWD" >>"@LOG@"
  wait "$nap"
  wait "$nap"
  act=ok
fi
if [ "$act" = sleep ]; then
  trap "${term:-}"'kill "$nap"; wait "$nap"; line $(( frames / 2 )) false; exit 0' INT TERM
  sleep 600 &
  nap=$!
  echo "sleep $nap $PWD" >>"@LOG@"
  echo "asleep $$ $PWD" >>"@LOG@"
  wait "$nap"
  exit 0
fi
if [ -n "${QUARVEL_RB_PROBE:-}" ]; then
  passes="@PASSES@"
  [ "$passes" = auto ] && passes=$(( frames >= 105 ? (frames - 105) / 97 + 1 : 0 ))
  [ @SUMMARY@ = 1 ] &&
    echo "rb_probe: summary passes=$passes divergences=@DIVERGE@ asymmetric=@ASYM@ period=97 depth=8" >&2
  [ @PROBE@ = 0 ] || exit @PROBE@
fi
if [ -n "$wav" ]; then
  : >"$wav"
  [ @WAVSIZE@ = 0 ] || truncate -s @WAVSIZE@ "$wav"
  printf 'RIFF @WAV@ %s\n' "$interp" >>"$wav"
fi
if [ "$hashes" = 1 ] && [ @HASHES@ = 1 ]; then
  for ((i = 1; i <= frames; i++)); do
    w=256 h=224
    [ "$i" -le @WIDE@ ] && w=@WIDTH@
    [ "$i" -gt $(( frames - @TALL@ )) ] && h=240
    echo "[FBHASH] frame=$i w=$w h=$h hash=$(( i * 7 + interp + @SALT@ ))" >&2
  done
fi
if [ -n "${QUARVEL_AUDIO_WRITEDUMP:-}" ]; then
  printf '1 0 28 F0\n2 0 28 00\n3 0 2B 80\n' >"$QUARVEL_AUDIO_WRITEDUMP"
fi
[ -n "${STANDIN_IR_FILE:-}" ] && echo $(( frames * ir )) >"$STANDIN_IR_FILE"
[ "$act" = longline ] && { head -c 300000000 /dev/zero | tr '\0' x; echo; }
[ "$act" = longerr ] && { head -c 300000000 /dev/zero | tr '\0' x; echo; } >&2
case "$act" in
  crash) kill -SEGV $$ ;;
  noline) exit 0 ;;
  stopped) line $(( frames / 2 )) false; exit 0 ;;
  short) line $(( frames - 1 )) true; exit 0 ;;
  line:*)
    IFS=: read -r _ f c <<<"$act"
    [ "$f" = all ] && f=$frames
    line "$f" "$c"; exit 0 ;;
  twolines) line "$frames" true; line $(( frames / 2 )) false; exit 0 ;;
  nested) printf 'QUARVELRECOMP_BENCHMARK '; head -c 100000 /dev/zero | tr '\0' '['; echo; exit 0 ;;
esac
line "$frames" true
case "$act" in exit:*) exit "${act#exit:}" ;; esac
exit 0
"""

# The stand-in of bench_sound_fm --count <model> <stream> [frames]; @ACT@ is
# "ok", "crash" or "sleep" (until SIGINT or SIGTERM).
SOUND_FM = r"""#!/usr/bin/env bash
echo "sound_fm $$ $PWD" >>"@LOG@"
[ "$1" = --count ] || exit 2
# The cost of an operator-sample in hundredths of an instruction.
if [ "$2" = reference ]; then samples=@REF_SAMPLES@ cost=@REF_COST@; else samples=@MODEL_SAMPLES@ cost=@MODEL_COST@; fi
[ -n "${STANDIN_IR_FILE:-}" ] && echo $(( samples * 24 * cost / 100 )) >"$STANDIN_IR_FILE"
case @ACT@ in
  crash) kill -SEGV $$ ;;
  sleep)
    trap 'kill "$nap"; wait "$nap"; exit 0' INT TERM
    sleep 600 &
    nap=$!
    echo "sleep $nap $PWD" >>"@LOG@"
    echo "asleep $$ $PWD" >>"@LOG@"
    wait "$nap" ;;
esac
[ @STATUS@ = 0 ] || exit @STATUS@
ops=@OPS@
echo "frames=60 writes=3 samples=$samples operator_samples=${ops:-$(( samples * 24 ))}"
"""

# The stand-in valgrind: runs the program after the options, gives it a file
# for its instruction count, and writes that count as a callgrind profile (in
# shares of 40, 30, 15, 10 and 5 percent, with the summary: and totals: lines
# callgrind writes) and as callgrind's "Collected" line. @PROFILE@ 0 writes
# neither, 2 a profile without costs and no line, 3 a profile with a cost
# that is not a number on its line 3, 4 one with a cost before any function
# on its line 2, 5 the whole profile cut after its second function (its
# summary: on line 2 is of the whole), 6 one without summary: or totals:, 7
# one with a call in main that no cfn= line names, 8 the whole profile and a
# "Collected" line of 401 digits, 9 the whole profile and a "Collected" line
# whose count runs on into letters. Like valgrind, it
# lives as long as the program (a signal is the program's to act on) and
# ends by the signal that ended the program.
VALGRIND = r"""#!/usr/bin/env bash
echo "valgrind $$ $PWD" >>"@LOG@"
out=""
while [ $# -gt 0 ] && [[ $1 == --* ]]; do
  case "$1" in --callgrind-out-file=*) out="${1#*=}" ;; esac
  shift
done
irf="$(mktemp)"
trap : INT TERM
status=0
STANDIN_IR_FILE="$irf" "$@" || status=$?
ir="$(cat "$irf")"
rm -f "$irf"
if [ -n "$ir" ]; then
  a=$(( ir * 40 / 100 )) b=$(( ir * 30 / 100 )) c=$(( ir * 15 / 100 )) d=$(( ir * 10 / 100 )) e=$(( ir * 5 / 100 ))
  sum=$(( a + b + c + d + e ))
  profile() {
    echo "events: Ir"
    [ @PROFILE@ = 6 ] || echo "summary: $sum"
    echo "fn=(1) game::standin_routine"; echo "0 $a"
    echo "fn=(2) vdp_render_line"; echo "0 $b"
    [ @PROFILE@ = 5 ] && return
    echo "fn=(3) ym2612_standin"; echo "0 $c"
    echo "fn=(4) rewind_capture"; echo "0 $d"
    echo "fn=(5) main"; echo "0 $e"
    [ @PROFILE@ = 7 ] && { echo "calls=1 0"; echo "0 $e"; }
    [ @PROFILE@ = 6 ] || echo "totals: $sum"
  }
fi
if [ -n "$ir" ] && [ @PROFILE@ = 8 ]; then
  profile >"$out"
  echo "==1== Collected : 1$(printf '0%.0s' {1..400})" >&2
elif [ -n "$ir" ] && [ @PROFILE@ = 9 ]; then
  profile >"$out"
  echo "==1== Collected : ${ir}abc" >&2
elif [ -n "$ir" ] && { [ @PROFILE@ = 1 ] || [ @PROFILE@ -ge 5 ]; }; then
  profile >"$out"
  echo "==1== Collected : $ir" >&2
elif [ @PROFILE@ = 2 ]; then
  echo "events: Ir" >"$out"
elif [ @PROFILE@ = 3 ]; then
  printf 'events: Ir\nfn=(1) main\n0 abc\n' >"$out"
elif [ @PROFILE@ = 4 ]; then
  printf 'events: Ir\n0 %s\nfn=(1) main\n0 5\n' "$ir" >"$out"
fi
if [ "$status" -gt 128 ]; then
  trap - INT TERM
  kill -n $(( status - 128 )) $$
fi
exit "$status"
"""

# The stand-in cmake: notes its arguments (one call a line) and the real
# path of the log its output goes to (its own standard output, read in its
# own shell); configuring makes the folder, then writes its CMakeCache.txt
# (the -D settings, QVL_* ones as BOOL) and build.ninja; building puts
# @TEMPLATE@ in as the folder's runner when it has none, and exits with
# @STATUS@ and, failing, says so on standard output as the build tool does.
# With @SLEEP@ "configure" or "build", that step first sleeps until SIGINT
# or SIGTERM (the configure step once the folder is made).
CMAKE = r"""#!/usr/bin/env bash
echo "cmake $$ $(readlink /proc/$$/fd/1)" >>"@LOG@"
echo "$*" >>"@ARGS@"
nap() {
  trap 'kill "$nap"; wait "$nap"; exit 130' INT TERM
  sleep 600 &
  nap=$!
  echo "sleep $nap $PWD" >>"@LOG@"
  echo "asleep $$ $PWD" >>"@LOG@"
  wait "$nap"
}
if [ "$1" = --build ]; then
  [ "@SLEEP@" = build ] && nap
  mkdir -p -- "$2/host"
  [ -f "$2/host/quarvel" ] || cp -- "@TEMPLATE@" "$2/host/quarvel"
  [ @STATUS@ = 0 ] && exit 0
  echo "FAILED: host/quarvel"; echo "build stopped: subcommand failed."
  exit @STATUS@
fi
dir="" cache=()
while [ $# -gt 0 ]; do
  case "$1" in
    -B) dir="$2"; shift ;;
    -DQVL_*) kv="${1#-D}"; cache+=("${kv%%=*}:BOOL=${kv#*=}") ;;
    -D*) kv="${1#-D}"; cache+=("${kv%%=*}:STRING=${kv#*=}") ;;
  esac
  shift
done
mkdir -p -- "$dir"
[ "@SLEEP@" = configure ] && nap
printf '%s\n' "${cache[@]}" >"$dir/CMakeCache.txt"
touch "$dir/build.ninja"
"""

# Faults injected into every process of a script under test (LD_PRELOAD),
# each armed by the file an environment variable names and fired once, by
# the process that removes the file, at a moment a test cannot reach by
# timing a signal from outside. The signal is QVL_TEST_FAULT_SIGNAL's number,
# SIGTERM without it. The script is the first process that loads the
# library (the shebang's env, which keeps its process id as it starts the
# interpreter): it notes its id in QVL_TEST_SCRIPT_PID, which every process
# it starts inherits (a run in a session of its own is named neither by its
# session nor by its group).
#   QVL_TEST_SIGNAL_AT_FIRST_EXEC  the first program a process of the script
#     starts (the script itself aside) signals the script;
#   QVL_TEST_SIGNAL_AT_EXEC  the file names a program: the process about to
#     start it signals the script, as a signal that lands as a run is being
#     started;
#   QVL_TEST_SIGNAL_AT_REAP  the file holds a process id: the process that
#     reaps it (waitpid) signals itself there and then;
#   QVL_TEST_SIGNAL_AT_MKDIR  the file holds the start of a folder's name:
#     the script signals itself as soon as it has made such a folder.
# Each firing is noted in QVL_TEST_FAULT_LOG with its time (CLOCK_MONOTONIC,
# as Python's time.monotonic) and the program, process or folder.
FAULTS = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

__attribute__((constructor)) static void note_script(void) {
  char pid[32];
  if (getenv("QVL_TEST_SCRIPT_PID")) return;
  snprintf(pid, sizeof pid, "%d", (int)getpid());
  setenv("QVL_TEST_SCRIPT_PID", pid, 1);
}

static pid_t script(void) {
  const char* pid = getenv("QVL_TEST_SCRIPT_PID");
  return pid ? (pid_t)atol(pid) : 0;
}

static int fault_signal(void) {
  const char* sig = getenv("QVL_TEST_FAULT_SIGNAL");
  return sig && *sig ? atoi(sig) : SIGTERM;
}

static int armed(const char* var, char* buf, size_t size) {
  const char* file = getenv(var);
  if (!file || !*file) return 0;
  int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n = read(fd, buf, size - 1);
  close(fd);
  buf[n > 0 ? n : 0] = 0;
  buf[strcspn(buf, "\n")] = 0;
  return 1;
}

static int disarm(const char* var) { return unlink(getenv(var)) == 0; }

static void note(const char* what, const char* path) {
  const char* log = getenv("QVL_TEST_FAULT_LOG");
  struct timespec now;
  char line[4200];
  if (!log) return;
  clock_gettime(CLOCK_MONOTONIC, &now);
  int n = snprintf(line, sizeof line, "%s %d %lld.%09ld %s\n", what, (int)getpid(), (long long)now.tv_sec, now.tv_nsec,
                   path);
  if (n < 0 || (size_t)n >= sizeof line) return;
  int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, line, (size_t)n) < 0) {}
  close(fd);
}

static const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static void before_exec(const char* path) {
  int saved = errno;
  char want[256];
  pid_t s = script();
  if (s > 0 && getpid() != s) {
    if (armed("QVL_TEST_SIGNAL_AT_FIRST_EXEC", want, sizeof want) && disarm("QVL_TEST_SIGNAL_AT_FIRST_EXEC")) {
      note("first_exec", path);
      kill(s, fault_signal());
    }
    if (armed("QVL_TEST_SIGNAL_AT_EXEC", want, sizeof want) && strcmp(base_name(path), want) == 0 &&
        disarm("QVL_TEST_SIGNAL_AT_EXEC")) {
      note("exec", path);
      kill(s, fault_signal());
    }
  }
  errno = saved;
}

int execve(const char* path, char* const argv[], char* const envp[]) {
  static int (*real)(const char*, char* const[], char* const[]);
  if (!real) real = (int (*)(const char*, char* const[], char* const[]))dlsym(RTLD_NEXT, "execve");
  before_exec(path);
  return real(path, argv, envp);
}

int execvp(const char* file, char* const argv[]) {
  static int (*real)(const char*, char* const[]);
  if (!real) real = (int (*)(const char*, char* const[]))dlsym(RTLD_NEXT, "execvp");
  before_exec(file);
  return real(file, argv);
}

pid_t waitpid(pid_t pid, int* status, int options) {
  static pid_t (*real)(pid_t, int*, int);
  char want[32];
  if (!real) real = (pid_t (*)(pid_t, int*, int))dlsym(RTLD_NEXT, "waitpid");
  pid_t reaped = real(pid, status, options);
  int saved = errno;
  if (reaped > 0 && armed("QVL_TEST_SIGNAL_AT_REAP", want, sizeof want) && atol(want) == (long)reaped &&
      disarm("QVL_TEST_SIGNAL_AT_REAP")) {
    note("reap", want);
    kill(getpid(), fault_signal());
  }
  errno = saved;
  return reaped;
}

int mkdir(const char* path, mode_t mode) {
  static int (*real)(const char*, mode_t);
  char want[256];
  if (!real) real = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "mkdir");
  int made = real(path, mode);
  int saved = errno;
  if (made == 0 && getpid() == script() && armed("QVL_TEST_SIGNAL_AT_MKDIR", want, sizeof want) &&
      strncmp(base_name(path), want, strlen(want)) == 0 && disarm("QVL_TEST_SIGNAL_AT_MKDIR")) {
    note("mkdir", path);
    kill(getpid(), fault_signal());
  }
  errno = saved;
  return made;
}
"""

DIGEST = "0123456789ABCDEF"
OTHER_DIGEST = "FEDCBA9876543210"


def runner(digest=DIGEST, act=("ok", "ok"), fps=(3000.0, 1500.0), ir=(1000000, 2500000), probe=0,
           passes="auto", diverge=0, asym=0, summary=True, hashes=True, wide=5, tall=0, salt=0, wav="stand-in",
           width=320, wav_size=0):
    """A stand-in runner's settings: per mode (native, interpreter), the
    frames per second a number or the text of the line's figure; for a
    rollback probe run its status, passes, divergences, asymmetric restores
    and whether it prints a summary; whether it prints frame hashes, how
    many of its first frames are wide (width, 320) and how many of its
    last 240 high, what it adds to each frame's hash and the text of its WAV
    capture, and the zero bytes before that text."""
    return dict(digest=digest, act=act, fps=fps, ir=ir, probe=probe, passes=passes, diverge=diverge, asym=asym,
                summary=summary, hashes=hashes, wide=wide, tall=tall, salt=salt, wav=wav,
                width=width, wav_size=wav_size)


def write_exe(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def fill(text, values):
    for key, value in values.items():
        text = text.replace("@%s@" % key, str(value))
    return text


def fps_text(fps):
    """A figure of the benchmark line: a number as the runner writes it, or
    a text written as it is."""
    return fps if isinstance(fps, str) else "%.3f" % fps


def make_build(path, r, log, sound=None):
    write_exe(os.path.join(path, "host", "quarvel"), fill(RUNNER, {
        "DIGEST": r["digest"], "ACT0": r["act"][0], "ACT1": r["act"][1],
        "FPS0": fps_text(r["fps"][0]), "FPS1": fps_text(r["fps"][1]), "IR0": r["ir"][0], "IR1": r["ir"][1],
        "PROBE": r["probe"], "PASSES": r["passes"], "DIVERGE": r["diverge"], "ASYM": r["asym"],
        "SUMMARY": int(r["summary"]), "HASHES": int(r["hashes"]), "WIDE": r["wide"], "TALL": r["tall"], "WIDTH": r["width"],
        "SALT": r["salt"], "WAV": r["wav"], "WAVSIZE": r["wav_size"], "LOG": log}))
    os.makedirs(os.path.join(path, "tests", "fixture_game"), exist_ok=True)
    with open(os.path.join(path, "tests", "fixture_game", "fixture_game.bin"), "wb") as f:
        f.write(bytes(range(256)) * 4)
    s = sound or {}
    write_exe(os.path.join(path, "bench", "bench_sound_fm"), fill(SOUND_FM, {
        "REF_SAMPLES": s.get("ref_samples", 1000), "MODEL_SAMPLES": s.get("model_samples", 1000),
        "OPS": s.get("ops", "''"), "REF_COST": s.get("ref_cost", 9000), "MODEL_COST": s.get("model_cost", 1500),
        "STATUS": s.get("status", 0), "ACT": s.get("act", "ok"), "LOG": log}))


# A success's lines, as the scripts print them.
def fw_rows(new, ref=None):
    """bench/frame_work's table for stand-in instruction counts a frame."""
    shares = [("68000", 40), ("picture", 30), ("sound", 15), ("rewind", 10), ("other", 5), ("whole", 100)]
    rows = []
    for k, pc in shares:
        n, i = new[0] * pc / 100 / 1000, new[1] * pc / 100 / 1000
        if ref is None:
            rows.append("%-8s %12.1f %12.1f %19.2f" % (k, n, i, i / n))
        else:
            rn, ri = ref[0] * pc / 100 / 1000, ref[1] * pc / 100 / 1000
            rows.append("%-8s %12.1f %12.1f %11.2fx   %12.1f %12.1f %11.2fx   %17.2f"
                        % (k, rn, n, rn / n, ri, i, ri / i, i / n))
    return rows


FW_HEAD = "%-8s %12s %12s %19s" % ("share", "native", "interpreter", "ratio interp/native")
FW_HEAD_REF = ("%-8s %12s %12s %12s   %12s %12s %12s   %17s"
               % ("share", "ref native", "now native", "gain ref/now", "ref interp", "now interp",
                  "gain ref/now", "interp/native now"))


# What a stand-in frame_split.py prints for both modes ("split"), as the
# real one lays out its counts (--counts): each share's instructions in a
# run of 40 frames.
SPLIT_SHARES = [("68000", 16000000), ("picture", 12000000), ("sound", 6000000), ("rewind", 4000000),
                ("other", 2000000), ("whole", 40000000)]
SPLIT_OUT = "".join("%s %d\n" % kv for kv in SPLIT_SHARES)


def fps_lines(frames, runs):
    """bench/fixture_game_fps's lines for the stand-in runner's defaults."""
    return [r"re:fixture game in play: %d frames a run, best of %d, one core( \(taskset -c \d+\))?" % (frames, runs),
            "native                  3000.0 frames/s (CPU time)",
            "forced interpreter      1500.0 frames/s (CPU time)",
            "ratio native/interp       2.00"]


def same_output_lines(frames, passes):
    lines = []
    for mode in ("native", "forced interpreter"):
        digests = "%s 00000000000000A0" % DIGEST
        lines += ["same  %s: %d frame hashes" % (mode, frames),
                  "re:same  %s: WAV capture \\(\\d+ bytes\\)" % mode,
                  "same  %s: state and audio digests after %d frames (%s)" % (mode, frames, digests)]
        lines += ["same  %s: state and audio digests after %d frames (%s)" % (mode, frames * k // 13 + 1, digests)
                  for k in (1, 3, 7, 11)]
        lines += ["same  %s: rollback probe, %d passes without divergence or asymmetric restore" % (mode, passes)]
    return lines + ["all outputs the same"]


# Each case: script, arguments ({b} this build, {r} the reference or other
# build), the two stand-in builds, options (the cmake stand-in's build
# status, the valgrind stand-in's profile switch, the bench_sound_fm
# stand-in's settings), and then either the lines a success prints (a line
# starting with "re:" is a pattern) or, for a failure, a piece of its one
# line on standard error.
FAIL = "fail"
CPUS = os.sched_getaffinity(0)
LAST_CPU = max(CPUS)


def pinned_lines(cpus):
    """fixture_game_fps's lines when it may use these cores: pinned to the
    last of them."""
    return (["fixture game in play: 80 frames a run, best of 1, one core%s"
             % (" (taskset -c %d)" % max(cpus) if shutil.which("taskset") else "")] + fps_lines(80, 1)[1:])


CASES = [
    # bench/fixture_game_fps
    ("fixture_game_fps", "{b} 80 2", runner(), None, {}, fps_lines(80, 2)),
    # A build folder named like an option, and one that an exported CDPATH
    # names somewhere else too.
    ("fixture_game_fps", "-x 80 1", runner(), None, {"build": "-x"}, fps_lines(80, 1)),
    ("fixture_game_fps", "build 80 1", runner(), None, {"cdpath": True}, fps_lines(80, 1)),
    # A build folder named "-", which cd would take for the previous folder
    # (OLDPWD, here an empty one).
    ("fixture_game_fps", "- 80 1", runner(), None, {"build": "-", "oldpwd": "{e}"}, fps_lines(80, 1)),
    # Pinned to a core it may use: the last of them, not the machine's count
    # less one.
    ("fixture_game_fps", "{b} 80 1", runner(), None, {"cpus": {LAST_CPU}}, pinned_lines({LAST_CPU})),
    # Several cores (all this test may use, and the first four of them):
    # the last, not the first.
    ("fixture_game_fps", "{b} 80 1", runner(), None, {"cpus": CPUS}, pinned_lines(CPUS)),
    ("fixture_game_fps", "{b} 80 1", runner(), None, {"cpus": set(sorted(CPUS)[:4])}, pinned_lines(sorted(CPUS)[:4])),
    # 1,000 runs are taken (the first one fails, so that they are not all made).
    ("fixture_game_fps", "{b} 80 1000", runner(act=("exit:4", "ok")), None, {},
     (FAIL, "native run 1 of build", "status 4")),
    ("fixture_game_fps", "{b} 80 2 {r}", runner(), runner(fps=(1500.0, 1000.0)), {}, [
        r"re:fixture game in play: 80 frames a run, best of 2, one core( \(taskset -c \d+\))?",
        "native                  3000.0 frames/s (CPU time)",
        "forced interpreter      1500.0 frames/s (CPU time)",
        "ratio native/interp       2.00",
        "re:reference build .*:",
        "native                  1500.0 frames/s (CPU time)",
        "forced interpreter      1000.0 frames/s (CPU time)",
        "ratio native/interp       1.50",
        "native speed-up           2.00x",
        "interpreter speed-up      1.50x"]),
    ("fixture_game_fps", "{b} 80 1 {r}", runner(), runner(digest=OTHER_DIGEST), {}, (FAIL, "different states")),
    ("fixture_game_fps", "{b} 80 1 {r}", runner(), runner(act=("exit:3", "exit:3")), {}, (FAIL, "status 3")),
    ("fixture_game_fps", "{b} 80 1", runner(act=("ok", "exit:4")), None, {}, (FAIL, "status 4")),
    ("fixture_game_fps", "{b} 80 1 {r}", runner(), runner(act=("noline", "noline")), {}, (FAIL, "no benchmark line")),
    ("fixture_game_fps", "{b} 80 1", runner(act=("ok", "crash")), None, {}, (FAIL, "status 139")),
    ("fixture_game_fps", "{b} 80 1", runner(act=("short", "ok")), None, {}, (FAIL, "not of 80 frames")),
    # The benchmark line is JSON: a figure in exponent form is the number it
    # writes, one that is no finite number above 0 is none, and a state
    # digest is 16 hexadecimal digits.
    ("fixture_game_fps", "{b} 80 1", runner(fps=("1e9", 1500.0)), None, {}, [
        r"re:fixture game in play: 80 frames a run, best of 1, one core( \(taskset -c \d+\))?",
        "native              1000000000.0 frames/s (CPU time)",
        "forced interpreter      1500.0 frames/s (CPU time)",
        "ratio native/interp  666666.67"]),
    ("fixture_game_fps", "{b} 80 1", runner(fps=("0", 1500.0)), None, {},
     (FAIL, "native run 1 of build", "no frames per second in the benchmark line")),
    ("fixture_game_fps", "{b} 80 1", runner(fps=(3000.0, "1e999")), None, {},
     (FAIL, "forced interpreter run 1 of build", "no frames per second in the benchmark line")),
    ("fixture_game_fps", "{b} 80 1", runner(fps=("true", 1500.0)), None, {},
     (FAIL, "native run 1 of build", "no frames per second in the benchmark line")),
    ("fixture_game_fps", "{b} 80 1", runner(digest="ABC"), None, {},
     (FAIL, "native run 1 of build", "no state digest in the benchmark line")),
    # A run whose first process ends leaving another in its process group:
    # that one is stopped too before the run counts as ended.
    ("fixture_game_fps", "{b} 80 1", runner(act=("leave", "ok")), None, {}, fps_lines(80, 1)),
    ("fixture_game_fps", "{b} 80 1", runner(act=("stopped", "ok")), None, {},
     (FAIL, "native run 1 of build", "does not say the run is complete (40 of 80 frames)")),
    # "complete" true, not merely something; "frames" a whole number, not
    # true (which Python takes for 1); the last benchmark line, not the first.
    ("fixture_game_fps", "{b} 80 1", runner(act=("line:all:1", "ok")), None, {},
     (FAIL, "native run 1 of build", "does not say the run is complete (80 of 80 frames)")),
    ("fixture_game_fps", "{b} 1 1", runner(act=("line:true:true", "ok")), None, {},
     (FAIL, "native run 1 of build", "is not of 1 frames (no count of 1)")),
    ("fixture_game_fps", "{b} 80 1", runner(act=("ok", "twolines")), None, {},
     (FAIL, "forced interpreter run 1 of build", "does not say the run is complete (40 of 80 frames)")),
    # Digests in upper case, as the runner writes them.
    ("fixture_game_fps", "{b} 80 1", runner(digest=DIGEST.lower()), None, {},
     (FAIL, "native run 1 of build", "no state digest in the benchmark line")),
    # A figure of 401 digits, past what a float holds, and a line of arrays
    # nested 100,000 deep, past Python's recursion: one line each.
    ("fixture_game_fps", "{b} 80 1", runner(fps=("1" + "0" * 400, 1500.0)), None, {},
     (FAIL, "native run 1 of build", "no frames per second in the benchmark line")),
    ("fixture_game_fps", "{b} 80 1", runner(act=("nested", "ok")), None, {},
     (FAIL, "native run 1 of build", "the benchmark line is not a JSON object")),
    # A line of 300 MB in 256 MiB of address space, in a run's output (and
    # below, in callgrind's log): read no further than its first 1 MiB, and
    # one line.
    ("fixture_game_fps", "{b} 80 1", runner(act=("longline", "ok")), None, {"memory": 256 << 20},
     (FAIL, "native run 1 of build", "the runner printed a line of more than 1048576 bytes")),
    # Counts written with leading zeros.
    ("fixture_game_fps", "{b} 080 0" + "0" * 5000 + "1", runner(), None, {}, fps_lines(80, 1)),
    # Started with SIGCHLD ignored, as a parent may leave it: a run's status
    # is still its own (the kernel would reap each run, and Python read its
    # status as 0).
    ("fixture_game_fps", "{b} 80 1", runner(act=("exit:3", "exit:3")), None, {"sigchld": "ignored"},
     (FAIL, "native run 1 of build", "status 3")),
    ("fixture_game_fps", "{b} 80 1", runner(), None, {"sigchld": "ignored"}, fps_lines(80, 1)),
    # A Python without os.pidfd_open (before 3.9) waits for each run all the
    # same, for the rest of its group too.
    ("fixture_game_fps", "{b} 80 2", runner(), None, {"no_pidfd": True}, fps_lines(80, 2)),
    ("fixture_game_fps", "{b} 80 1", runner(act=("leave", "ok")), None, {"no_pidfd": True}, fps_lines(80, 1)),
    ("fixture_game_fps", "{b} 80 1", runner(act=("ok", "exit:3")), None, {"no_pidfd": True},
     (FAIL, "forced interpreter run 1 of build", "status 3")),
    # One that the kernel or a seccomp filter refuses is looked at the same.
] + [("fixture_game_fps", "{b} 80 1", runner(act=(act, "ok")), None, {"no_pidfd": refusal}, fps_lines(80, 1))
     for refusal in ("ENOSYS", "EPERM") for act in ("ok", "leave")] + [
    # Its standard output read by nobody any more (| true): one line.
    ("fixture_game_fps", "{b} 80 1", runner(), None, {"stdout": "closed"},
     (FAIL, "[bench] cannot write to standard output: Broken pipe")),
    ("fixture_game_fps", "{b} 80 1 {r}", runner(), runner(act=("ok", "stopped")), {},
     (FAIL, "forced interpreter run 1 of reference build", "not say the run is complete")),
    # Started with its standard input and output closed (<&- >&-): no file
    # of its own takes their numbers, and the report that cannot be written
    # is one line.
    ("fixture_game_fps", "{b} 80 1", runner(), None, {"closed": (0, 1)},
     (FAIL, "[bench] cannot write to standard output: Bad file descriptor")),
    # bench/frame_work
    ("frame_work", "{b} 40", runner(), None, {},
     ["fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD]
     + fw_rows((1000000, 2500000))),
    ("frame_work", "{b} 40 {r}", runner(), runner(ir=(1500000, 3000000)), {},
     ["fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((1000000, 2500000), (1500000, 3000000))),
    ("frame_work", "{b} 40 {r}", runner(), runner(digest=OTHER_DIGEST), {}, (FAIL, "different states")),
    ("frame_work", "{b} 40 {r}", runner(), runner(act=("ok", "exit:3")), {}, (FAIL, "status 3")),
    ("frame_work", "{b} 40", runner(act=("noline", "ok")), None, {}, (FAIL, "no benchmark line")),
    ("frame_work", "{b} 40", runner(act=("ok", "crash")), None, {}, (FAIL, "status 139")),
    ("frame_work", "{b} 40", runner(), None, {"profile": 0}, (FAIL, "no profile")),
    ("frame_work", "{b} 40", runner(), None, {"profile": 2}, (FAIL, "holds no costs")),
    ("frame_work", "{b} 40 {r}", runner(), runner(act=("ok", "stopped")), {},
     (FAIL, "forced interpreter run of reference build", "not say the run is complete (20 of 40 frames)")),
    ("frame_work", "{b} 40", runner(act=("short", "ok")), None, {}, (FAIL, "not of 40 frames")),
    # A malformed profile: the one line of frame_split.py naming its line.
    ("frame_work", "{b} 40", runner(), None, {"profile": 3},
     (FAIL, "native run of build {b} under callgrind: [frame_split] cg.0 line 3: the cost 'abc' is not a whole number")),
    ("frame_work", "{b} 40", runner(), None, {"profile": 4}, (FAIL, "cg.0 line 2: a cost before any fn= line")),
    # A profile cut short, one without its summary: and totals: lines, and one
    # whose call comes before the line naming its callee: none is split.
    ("frame_work", "{b} 40", runner(), None, {"profile": 5},
     (FAIL, "native run of build {b} under callgrind: [frame_split] cg.0 line 2: its summary: is 40000000, but the "
      "functions' costs add up to 28000000: not a whole profile")),
    ("frame_work", "{b} 40", runner(), None, {"profile": 6}, (FAIL, "[frame_split] cg.0 has no summary: or totals: line")),
    ("frame_work", "{b} 40", runner(), None, {"profile": 7}, (FAIL, "cg.0 line 14: a call's cost before any cfn= line")),
    # The split's lines as frame_work reads them (a stand-in frame_split.py):
    # one count a share, a whole number of at most 20 digits.
    ("frame_work", "{b} 40", runner(), None, {"split": SPLIT_OUT},
     ["fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD]
     + ["%-8s %12.1f %12.1f %19.2f" % (k, v / 40000, v / 40000, 1) for k, v in SPLIT_SHARES]),
    ("frame_work", "{b} 40", runner(), None, {"split": SPLIT_OUT.replace("picture ", "picture 1\npicture ")},
     (FAIL, "native run of build {b}: no picture share in the profile's split")),
    ("frame_work", "{b} 40", runner(), None, {"split": SPLIT_OUT.replace(" 6000000", " 6000000.5")},
     (FAIL, "native run of build {b}: no sound share in the profile's split")),
    ("frame_work", "{b} 40", runner(), None, {"split": SPLIT_OUT.replace(" 2000000", " nan")},
     (FAIL, "native run of build {b}: no other share in the profile's split")),
    ("frame_work", "{b} 40", runner(), None, {"split": SPLIT_OUT.replace("rewind 4000000", "rewind 12abc")},
     (FAIL, "native run of build {b}: no rewind share in the profile's split")),
    ("frame_work", "{b} 40", runner(), None, {"split": SPLIT_OUT.replace("rewind 4000000", "rewind 1" + "0" * 20)},
     (FAIL, "native run of build {b}: no rewind share in the profile's split")),
    # A share that counted nothing has no ratio.
    ("frame_work", "{b} 40", runner(), None, {"split": SPLIT_OUT.replace("rewind 4000000", "rewind 0")},
     ["fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD]
     + ["%-8s %12.1f %12.1f %19s" % (k, 0, 0, "-") if k == "rewind" else "%-8s %12.1f %12.1f %19.2f"
        % (k, v / 40000, v / 40000, 1) for k, v in SPLIT_SHARES]),
    # Ratios of the whole counts, not of the figures rounded to print: 0.06k
    # and 0.14k a frame are 2.33 (not 0.1 / 0.1), 0.03k and 0.07k too (not
    # 0.0 / 0.1).
    ("frame_work", "{b} 40", runner(ir=(600, 1400)), None, {},
     ["fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD]
     + fw_rows((600, 1400))),
    ("frame_work", "{b} 40 {r}", runner(ir=(600, 1400)), runner(ir=(1400, 600)), {},
     ["fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((600, 1400), (1400, 600))),
    # Four runs at once, waited for without os.pidfd_open.
    ("frame_work", "{b} 40 {r}", runner(), runner(ir=(1500000, 3000000)), {"no_pidfd": True},
     ["fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((1000000, 2500000), (1500000, 3000000))),
    # bench/picture_cost (of 40 frames, 5 of 320 x 224 and 35 of 256 x 224:
    # 2,365,440 pixels)
    ("picture_cost", "{b} '' 40", runner(ir=(295680, 295680)), None, {},
     ["picture: 5.00 host instructions per pixel shown (2365440 pixels in 40 frames)"]),
    # 10 of its last frames 240 high: 2,406,400 pixels.
    ("picture_cost", "{b} '' 40", runner(ir=(300800, 300800), tall=10), None, {},
     ["picture: 5.00 host instructions per pixel shown (2406400 pixels in 40 frames)"]),
    ("picture_cost", "{b} '' 40", runner(act=("longerr", "ok")), None, {"memory": 256 << 20},
     (FAIL, "[bench] /tmp/qvl_bench_picture_", "/cg.log holds a line of more than 1048576 bytes")),
    ("picture_cost", "{b} {r} 40", runner(ir=(295680, 295680)), runner(ir=(591360, 591360)), {},
     ["picture: 5.00 host instructions per pixel shown (2365440 pixels in 40 frames; other build 10.00, "
      "other/this 2.00x)"]),
    # The ratio of the figures as counted (about 0.014 and 0.020 a pixel),
    # not of those rounded to print (0.01 and 0.02, which make 2.00x).
    ("picture_cost", "{b} {r} 40", runner(ir=(828, 828)), runner(ir=(1183, 1183)), {},
     ["picture: 0.01 host instructions per pixel shown (2365440 pixels in 40 frames; other build 0.02, "
      "other/this 1.43x)"]),
    # A frame width Python will not read (past 4,300 digits) is no size.
    ("picture_cost", "{b} '' 40", runner(width="1" * 5000), None, {},
     (FAIL, "the size of 35 frames, not of 40")),
    # A count past 64 bits is none.
    ("picture_cost", "{b} '' 40", runner(), None, {"profile": 8}, (FAIL, "counted no instructions of the picture")),
    # A count is the number alone, not the digits a line starts with.
    ("picture_cost", "{b} '' 40", runner(), None, {"profile": 9}, (FAIL, "counted no instructions of the picture")),
    ("picture_cost", "{b} {r} 40", runner(), runner(hashes=False), {},
     (FAIL, "the run of build {r} under callgrind", "the size of 0 frames, not of 40")),
    ("picture_cost", "{b} {r} 40", runner(), runner(digest=OTHER_DIGEST), {}, (FAIL, "different states")),
    ("picture_cost", "{b} {r} 40", runner(), runner(act=("exit:3", "exit:3")), {}, (FAIL, "status 3")),
    ("picture_cost", "{b} '' 40", runner(act=("noline", "noline")), None, {}, (FAIL, "no benchmark line")),
    ("picture_cost", "{b} '' 40", runner(), None, {"profile": 0}, (FAIL, "counted no instructions")),
    ("picture_cost", "{b} '' 40", runner(act=("stopped", "ok")), None, {},
     (FAIL, "the run of build {b}", "not say the run is complete (20 of 40 frames)")),
    ("picture_cost", "{b} '' 40", runner(act=("short", "ok")), None, {}, (FAIL, "not of 40 frames")),
    # bench/sound_fm_cost
    ("sound_fm_cost", "{b} 40", runner(), None, {},
     ["%-6s %12s %12s %15s" % ("stream", "reference", "model", "ratio ref/model"),
      "busy           90.0         15.0           6.00x",
      "play           90.0         15.0           6.00x",
      "(host instructions per operator-sample; 3 sound writes in the play's 40 frames)"]),
    # The ratio of the figures as counted (1.44 and 1.06), not of those
    # rounded to print (1.4 and 1.1, which make 1.27x).
    ("sound_fm_cost", "{b} 40", runner(), None, {"sound": {"ref_cost": 144, "model_cost": 106}},
     ["%-6s %12s %12s %15s" % ("stream", "reference", "model", "ratio ref/model"),
      "busy            1.4          1.1           1.36x",
      "play            1.4          1.1           1.36x",
      "(host instructions per operator-sample; 3 sound writes in the play's 40 frames)"]),
    # A count is digits alone, as the counter prints it, of at most 20 (past
    # 4,300 Python will not read it): not its leading digits.
] + [("sound_fm_cost", "{b} 40", runner(), None, {"sound": sound}, (FAIL, "printed no sample counts"))
     for sound in ({"ops": "1" * 5000}, {"ops": "12abc"}, {"ops": "24000.5"}, {"ops": "24000e3"},
                   {"ops": "24000", "ref_samples": "1" * 5000, "model_samples": "1" * 5000})] + [
    ("sound_fm_cost", "{b} 40", runner(), None, {"sound": {"model_samples": 999}},
     (FAIL, "different sample counts")),
    ("sound_fm_cost", "{b} 40", runner(act=("exit:3", "exit:3")), None, {}, (FAIL, "status 3")),
    ("sound_fm_cost", "{b} 40", runner(act=("noline", "noline")), None, {}, (FAIL, "no benchmark line")),
    ("sound_fm_cost", "{b} 40", runner(), None, {"sound": {"status": 5}}, (FAIL, "status 5")),
    ("sound_fm_cost", "{b} 40", runner(), None, {"profile": 0}, (FAIL, "counted no instructions")),
    ("sound_fm_cost", "{b} 40", runner(), None, {"profile": 9}, (FAIL, "counted no instructions")),
    ("sound_fm_cost", "{b} 40", runner(act=("stopped", "ok")), None, {},
     (FAIL, "the runner's play", "not say the run is complete (20 of 40 frames)")),
    ("sound_fm_cost", "{b} 40", runner(act=("short", "ok")), None, {}, (FAIL, "not of 40 frames")),
    # A crash of the runner (run alone) and of bench_sound_fm (under valgrind).
    ("sound_fm_cost", "{b} 40", runner(act=("crash", "ok")), None, {}, (FAIL, "the runner exited with status 139")),
    ("sound_fm_cost", "{b} 40", runner(), None, {"sound": {"act": "crash"}},
     (FAIL, "bench_sound_fm under callgrind exited with status 139")),
    # bench/same_output (the reference first)
    ("same_output", "{r} {b} 130", runner(), runner(), {}, same_output_lines(130, 1)),
    ("same_output", "{r} {b} 130", runner(), runner(digest=OTHER_DIGEST), {}, (FAIL, "DIFFERENT: native: digests")),
    # Frame hashes, and WAV bytes, that differ between the builds.
    ("same_output", "{r} {b} 130", runner(salt=1), runner(), {},
     (FAIL, "DIFFERENT: native: frame hashes (first difference: < [FBHASH] frame=1 w=320 h=224 hash=7)")),
    ("same_output", "{r} {b} 130", runner(act=("ok", "ok"), wav="other"), runner(), {},
     (FAIL, "DIFFERENT: native: WAV bytes")),
    # Captures of 512 MiB, compared in 256 MiB of address space: in pieces,
    # and to their last byte.
    ("same_output", "{r} {b} 130", runner(wav_size=1 << 29), runner(wav_size=1 << 29), {"memory": 256 << 20},
     same_output_lines(130, 1)),
    ("same_output", "{r} {b} 130", runner(wav_size=1 << 29, wav="other"), runner(wav_size=1 << 29),
     {"memory": 256 << 20}, (FAIL, "DIFFERENT: native: WAV bytes")),
    # Its standard output read by nobody any more (| head -1): one line.
    ("same_output", "{r} {b} 130", runner(), runner(), {"stdout": "closed"},
     (FAIL, "[same_output] cannot write to standard output: Broken pipe")),
    ("same_output", "{r} {b} 130", runner(), runner(), {"closed": (0, 1)},
     (FAIL, "[same_output] cannot write to standard output: Bad file descriptor")),
    # Both builds fail alike: still no comparison.
    ("same_output", "{r} {b} 130", runner(act=("ok", "exit:3")), runner(act=("ok", "exit:3")), {},
     (FAIL, "status 3")),
    ("same_output", "{r} {b} 130", runner(), runner(act=("noline", "noline")), {}, (FAIL, "no benchmark line")),
    ("same_output", "{r} {b} 130", runner(probe=6), runner(), {}, (FAIL, "status 6")),
    ("same_output", "{r} {b} 130", runner(act=("crash", "ok")), runner(), {}, (FAIL, "status 139")),
    ("same_output", "{r} {b} 130", runner(act=("stopped", "ok")), runner(act=("stopped", "ok")), {},
     (FAIL, "[same_output] native run of 130 frames of reference build", "not say the run is complete")),
    ("same_output", "{r} {b} 130", runner(act=("ok", "short")), runner(), {}, (FAIL, "not of 130 frames")),
    # A probe that made no pass compared nothing: a failed run, no difference.
    ("same_output", "{r} {b} 130", runner(passes=0), runner(), {},
     (FAIL, "[same_output] native rollback probe run of build", "made no pass in 130 frames")),
    ("same_output", "{r} {b} 130", runner(summary=False), runner(), {}, (FAIL, "[same_output]", "no rollback probe summary")),
    # Its counts are digits alone, of at most 20 (past 4,300 Python will not
    # read them).
] + [("same_output", "{r} {b} 130", runner(**probe), runner(), {},
      (FAIL, "[same_output] native rollback probe run of build", "summary's %s is not a whole number" % key))
     for key, probe in (("passes", {"passes": "1" * 5000}), ("divergences", {"diverge": "9" * 5000}),
                        ("passes", {"passes": "12abc"}), ("asymmetric", {"asym": "1.5"}))] + [
    # A replay that diverged and a restore that differs from the state saved.
    ("same_output", "{r} {b} 130", runner(diverge=1), runner(), {},
     (FAIL, "DIFFERENT: native: rollback probe (rb_probe: summary passes=1 divergences=1 asymmetric=0")),
    ("same_output", "{r} {b} 130", runner(asym=1), runner(), {},
     (FAIL, "DIFFERENT: native: rollback probe (rb_probe: summary passes=1 divergences=0 asymmetric=1")),
    # A build that prints no frame hashes failed its run: nothing to compare.
    ("same_output", "{r} {b} 130", runner(hashes=False), runner(), {},
     (FAIL, "[same_output] native run of 130 frames of build {b}: 0 frame hashes printed for 130 frames")),
    ("same_output", "{r} {b} 130", runner(), runner(hashes=False), {},
     (FAIL, "[same_output] native run of 130 frames of reference build {r}: 0 frame hashes printed")),
    # bench/position_cost (the reference is the unmarked build)
    ("position_cost", "{b} 40 {r}", runner(), runner(ir=(900000, 2500000)), {},
     ["re:reference: .* \\(QVL_NO_POSITION_MARKS\\); this build: .*",
      "fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((1000000, 2500000), (900000, 2500000))),
    # Under a Python that puts no script's folder on its import path (as do
    # python3 -P and -I): benchlib, frame_count, qvl_jobs, shown and
    # frame_split.py are found all the same.
    ("position_cost", "{b} 40 {r}", runner(), runner(ir=(900000, 2500000)), {"env": {"PYTHONSAFEPATH": "1"}},
     ["re:reference: .* \\(QVL_NO_POSITION_MARKS\\); this build: .*",
      "fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((1000000, 2500000), (900000, 2500000))),
    # And under one whose PYTHONPATH has modules of the same names first:
    # the scripts import their own.
    ("position_cost", "{b} 40 {r}", runner(), runner(ir=(900000, 2500000)), {"decoys": True},
     ["re:reference: .* \\(QVL_NO_POSITION_MARKS\\); this build: .*",
      "fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((1000000, 2500000), (900000, 2500000))),
    # A new or empty folder is made an unmarked build (a new one named like an
    # option too), and stays one for the next run.
    ("position_cost", "{b} 40 {m}", runner(), runner(ir=(900000, 2500000)), {"stays": "{m}/CMakeCache.txt"},
     ["re:reference: .*/nothing \\(QVL_NO_POSITION_MARKS\\); this build: .*",
      "fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((1000000, 2500000), (900000, 2500000))),
    ("position_cost", "{b} 40 {e}", runner(), runner(ir=(900000, 2500000)), {},
     ["re:reference: .*/empty \\(QVL_NO_POSITION_MARKS\\); this build: .*",
      "fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((1000000, 2500000), (900000, 2500000))),
    ("position_cost", "{b} 40 -x", runner(), runner(ir=(900000, 2500000)), {},
     ["re:reference: .*/-x \\(QVL_NO_POSITION_MARKS\\); this build: .*",
      "fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((1000000, 2500000), (900000, 2500000))),
    ("position_cost", "{b} 40 {r}", runner(), runner(), {"cmake": 1}, (FAIL, "building the unmarked runner")),
    ("position_cost", "{b} 40 {r}", runner(), runner(digest=OTHER_DIGEST), {}, (FAIL, "different states")),
    ("position_cost", "{b} 40 {r}", runner(act=("stopped", "ok")), runner(), {},
     (FAIL, "not say the run is complete")),
]

# Lines a script may print before a failure or an interruption: statements
# complete and true when printed, no figure of a failed run.
BEFORE_FAILURE = {"same_output": re.compile(r"same  "), "position_cost": re.compile(r"reference: ")}

# Arguments a script refuses before any run: status 2 and one line on
# standard error naming the argument, with the script's usage line. {b} is
# a stand-in build, {r} another, {e} an empty folder, {m} a path to nothing.
ARG_CASES = [
    ("fixture_game_fps", "{b} abc", "frames 'abc'"),
    ("fixture_game_fps", "{b} 0", "frames '0'"),
    ("fixture_game_fps", "{b} 000", "frames '000'"),
    ("fixture_game_fps", "{b} 0160001", "frames '0160001' is more than 160000"),
    ("fixture_game_fps", "{b} \u0668\u0660", "frames '\u0668\u0660' is not a whole number"),
    ("fixture_game_fps", "{b} -5", "frames '-5'"),
    ("fixture_game_fps", "{b} 1.5", "frames '1.5'"),
    ("fixture_game_fps", "{b} ''", "frames ''"),
    ("fixture_game_fps", "{b} 160001", "frames '160001'"),
    ("fixture_game_fps", "{b} 80 abc", "runs 'abc'"),
    ("fixture_game_fps", "{b} 80 0", "runs '0'"),
    ("fixture_game_fps", "{b} 80 ''", "runs ''"),
    ("fixture_game_fps", "{b} 80 1001", "runs '1001' is more than 1000"),
    ("fixture_game_fps", "{b} 80 99999999999999999999", "runs '99999999999999999999' is more than 1000"),
    ("fixture_game_fps", "{m} 80", "build directory '{m}'"),
    ("fixture_game_fps", "{e} 80", "build directory '{e}'"),
    ("fixture_game_fps", "{b} 80 2 200", "reference build '200'"),
    ("fixture_game_fps", "{b} 80 2 {r} 5", "5 arguments"),
    # An argument is shown on its one line, escaped as the runner shows text.
    ("fixture_game_fps", "{b} 'a\nb'", "frames 'a\\nb'"),
    ("fixture_game_fps", "{b} 80 '\x1b[2J\u009b'", "runs '\\x1b[2J\\xc2\\x9b'"),
    ("fixture_game_fps", "{b} 80 'a\\b'", "runs 'a\\\\b'"),
    # Whole while its escaped form fits 16,384 bytes (which every text of up
    # to 4,096 bytes does), else cut between two characters with "..."
    # within those bytes, as the runner's messages show text.
    ("fixture_game_fps", "{b} " + "a" * 5000, "frames '%s' is not" % ("a" * 5000)),
    ("fixture_game_fps", "{b} " + shlex.quote("\x01" * 4096), "frames '%s' is not" % ("\\x01" * 4096)),
    ("fixture_game_fps", "{b} " + shlex.quote("\x01" * 4097), "frames '%s...' is not" % ("\\x01" * 4095)),
    ("fixture_game_fps", "{b} " + "\u00e9" * 8193, "frames '%s...' is not" % ("\u00e9" * 8190)),
    ("fixture_game_fps", "'{m}\nx' 80", "build directory '{m}\\nx'"),
    ("frame_work", "{b} 'é\t'", "frames 'é\\t'"),
    ("frame_work", "{b} abc", "frames 'abc'"),
    ("frame_work", "{b} -5", "frames '-5'"),
    ("frame_work", "{b} ''", "frames ''"),
    ("frame_work", "{e} 40", "build '{e}'"),
    ("frame_work", "{b} 40 200", "reference build '200'"),
    ("picture_cost", "{b} 200", "other build '200'"),
    ("picture_cost", "{b} {r} 1.5", "frames '1.5'"),
    ("picture_cost", "{b} {r} 0", "frames '0'"),
    ("picture_cost", "{m}", "build '{m}'"),
    ("sound_fm_cost", "{b} 0", "frames '0'"),
    ("sound_fm_cost", "{b} ''", "frames ''"),
    ("sound_fm_cost", "{b} abc", "frames 'abc'"),
    ("sound_fm_cost", "200", "build directory '200'"),
    ("same_output", "", "no reference build"),
    # The rollback probe's first pass ends with frame 105.
    ("same_output", "{r} {b} 104", "at least 105"),
    ("same_output", "{r} {b} 1.5", "frames '1.5'"),
    ("same_output", "{r} {b} -5", "frames '-5'"),
    ("same_output", "{m} {b} 130", "reference build '{m}'"),
    ("same_output", "{r} 130", "build '130'"),
    ("position_cost", "{b} abc {r}", "frames 'abc'"),
    ("position_cost", "{b} 0 {r}", "frames '0'"),
    ("position_cost", "{e} 40 {r}", "build '{e}'"),
    ("position_cost", "{b} 40 200", "unmarked build directory '200'"),
    # Digits of any script, as the system counts them.
    ("position_cost", "{b} 40 \u0663", "unmarked build directory '\u0663' is a number"),
    ("position_cost", "{b} 40 0\u0663\u00b2", "unmarked build directory '0\u0663\u00b2' is a number"),
    # The build itself, by any path, and a folder position_cost did not make.
    ("position_cost", "{b} 40 {b}", "unmarked build directory '{b}' is the build itself"),
    ("position_cost", "{b} 40 {b}/.", "unmarked build directory '{b}/.' is the build itself"),
    ("position_cost", "{b} 40 {l}", "unmarked build directory '{l}' is the build itself"),
    ("position_cost", "{b} 40 build", "unmarked build directory 'build' is the build itself"),
    ("position_cost", "{b} 40 {k}", "unmarked build directory '{k}' is a build with the position marks"),
    ("position_cost", "{b} 40 {n}", "unmarked build directory '{n}' is neither empty nor a configured build"),
]

# bench/position_cost's build of the unmarked runner (the folder already
# configured): QVL_JOBS, whether ccache is on PATH, and then the compiler
# launcher the configure step must set and the jobs the build must get, or
# for a QVL_JOBS it refuses, None.
# Unset, the CPUs of the affinity the script runs with (the test's own).
NPROC = str(len(os.sched_getaffinity(0)))
JOBS_CASES = [
    (None, True, "ccache", NPROC),
    (None, False, "", NPROC),
    ("3", True, "ccache", "3"),
    ("", False, "", NPROC),
    ("0", True, None, None),
    ("abc", True, None, None),
    ("-2", True, None, None),
    ("1234567", True, None, None),
]

# Interruptions: script, arguments, the two stand-in builds and options as in
# CASES, and how many stand-ins must be asleep before the signal. Each is
# interrupted by each of SIGNALS (SIGINT to its process group, as a
# terminal's Ctrl-C does, and SIGTERM and SIGINT to the script alone, and
# SIGHUP to the group), or by the one its option "how" names.
INTERRUPT_CASES = [
    ("fixture_game_fps", "{b} 80 2", runner(act=("sleep", "ok")), None, {}, 1),
    # Four runs under valgrind at once.
    ("frame_work", "{b} 40 {r}", runner(act=("sleep", "sleep")), runner(act=("sleep", "sleep")), {}, 4),
    ("picture_cost", "{b} {r} 40", runner(act=("sleep", "sleep")), runner(), {}, 1),
    ("sound_fm_cost", "{b} 40", runner(), None, {"sound": {"act": "sleep"}}, 1),
    # The fourth run of the series, after the first comparisons are printed.
    ("same_output", "{r} {b} 130", runner(act=("sleep:31", "ok")), runner(), {}, 1),
    ("position_cost", "{b} 40 {r}", runner(), runner(), {"cmake_sleep": "build"}, 1),
    # In frame_work's runs, which it counts with; and in the configure step
    # of a folder it made, which goes with the rest.
    ("position_cost", "{b} 40 {r}", runner(act=("sleep", "sleep")), runner(act=("sleep", "sleep")), {}, 4),
    ("position_cost", "{b} 40 {m}", runner(), runner(), {"cmake_sleep": "configure", "gone": "{m}"}, 1),
    # A run with a process in its group that only SIGKILL ends, though the
    # runner itself ends on SIGTERM (under valgrind too): the script may end
    # only once no process of the run is left, which is 10 s after its
    # SIGTERM ("stray": the bounds below).
    # Its end waits on the processes through their pidfds and signals them
    # through these, looking through /proc for late joiners once a second.
    ("fixture_game_fps", "{b} 80 1", runner(act=("stray", "ok")), None,
     {"how": "SIGTERM to the script", "stray": True, "watched": True}, 1),
    ("frame_work", "{b} 40", runner(act=("stray", "sleep")), None,
     {"how": "SIGINT to the process group", "stray": True}, 2),
    # The SIGTERM goes to the run's whole group, into a run whose signals
    # are no longer blocked, and its processes get the time to end: the
    # runner and its partner in its group each note that SIGTERM reached it,
    # the partner after half a second.
    ("fixture_game_fps", "{b} 80 1", runner(act=("pair", "ok")), None, {"termed": 2}, 2),
    # A process that joins the group after its SIGTERM (the runner starts it
    # as the signal comes) gets one too, not only the SIGKILL 10 s later.
    ("fixture_game_fps", "{b} 80 1", runner(act=("late", "ok")), None,
     {"how": "SIGTERM to the script", "late": True, "watched": True}, 1),
]
SIGNALS = [("SIGINT to the process group", signal.SIGINT, True, 130),
           ("SIGTERM to the script", signal.SIGTERM, False, 143),
           ("SIGINT to the script", signal.SIGINT, False, 130),
           ("SIGHUP to the process group", signal.SIGHUP, True, 129),
           ("SIGQUIT to the process group", signal.SIGQUIT, True, 131)]
# A stray's bounds, from the moment the signal is sent to the script's end:
# no sooner than the 10 s a stopped run has before it is killed, which the
# script cannot cut short without killing a run that was still ending, and
# no later than that and a margin of 20 s: the kill is a deadline of the
# script's own, and a script that never kills would hang until the test's
# 120 s. The margin is generous, as the machine may be loaded; neither
# bound measures speed.
STRAY_SECONDS = (10.0, 30.0)

# Signals that wait together (sent to the script while it is stopped, then
# continued): it acts on the highest-numbered, whatever the order they were
# sent in. Script, arguments, stand-ins and options as in CASES, how many
# stand-ins must be asleep first, the signals in the order sent, and the
# one acted on.
TOGETHER_CASES = [
    ("fixture_game_fps", "{b} 80 1", runner(act=("sleep", "ok")), None, {}, 1, (signal.SIGINT, signal.SIGTERM),
     signal.SIGTERM),
    ("fixture_game_fps", "{b} 80 1", runner(act=("sleep", "ok")), None, {}, 1, (signal.SIGTERM, signal.SIGHUP),
     signal.SIGTERM),
    ("fixture_game_fps", "{b} 80 1", runner(act=("sleep", "ok")), None, {}, 1,
     (signal.SIGQUIT, signal.SIGHUP, signal.SIGINT), signal.SIGQUIT),
]

# A signal ignored when the script starts (SIGHUP under nohup, SIGINT and
# SIGQUIT in a shell's background job) stays ignored, by the script and by
# its runs: script, arguments, stand-ins and options as in CASES, the
# stand-ins asleep ("hold") before the signal, which goes to the script's
# group and to each of them, and then the lines the script prints once
# they are woken (SIGUSR1) and end as they would have.
IGNORED_CASES = [
    ("fixture_game_fps", "{b} 80 1", runner(act=("hold", "ok")), None, {"ignored": signal.SIGHUP}, 1,
     fps_lines(80, 1)),
    ("fixture_game_fps", "{b} 80 1", runner(act=("hold", "ok")), None, {"ignored": signal.SIGINT}, 1,
     fps_lines(80, 1)),
    ("frame_work", "{b} 40", runner(act=("hold", "ok")), None, {"ignored": signal.SIGQUIT}, 1,
     ["fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD]
     + fw_rows((1000000, 2500000))),
]

# The script killed (SIGKILL, which it cannot catch) while its runs sleep:
# each run must end all the same (a parent-death signal), leaving none of
# its processes going. The work folder is left behind, as nothing removes
# it. Script, arguments, stand-ins and options as in CASES, and how many
# stand-ins must be asleep before the kill.
KILLED_CASES = [
    ("fixture_game_fps", "{b} 80 1", runner(act=("sleep", "ok")), None, {}, 1),
    ("sound_fm_cost", "{b} 40", runner(act=("sleep", "ok")), None, {}, 1),
    ("position_cost", "{b} 40 {r}", runner(), runner(), {"cmake_sleep": "build"}, 1),
    # Runs with a process in their group that only SIGKILL ends (under
    # valgrind too), and a script started with SIGTERM ignored, as are its
    # runs: each whole group ends all the same.
    ("fixture_game_fps", "{b} 80 1", runner(act=("stray", "ok")), None, {"watched": True}, 1),
    ("frame_work", "{b} 40", runner(act=("stray", "sleep")), None, {}, 2),
    ("fixture_game_fps", "{b} 80 1", runner(act=("sleep", "ok")), None, {"ignored": signal.SIGTERM}, 1),
]
# How long the runs of a killed script get to end: they are signalled at
# once, and one that was not sleeps 600 s.
KILLED_SECONDS = 30

# A signal to the script at a chosen moment (FAULTS; SIGTERM, or the option
# "signal"): script, arguments, the two stand-in builds and options as in
# CASES, and the moment: ("first_exec",) as the script starts its first
# program, which is not before its handlers are set; ("exec", program) as a
# run of that program is being started, which must then be stopped with the
# rest; ("reap",) as the script reaps a run that has just ended (a runner
# with the act "reap"), after which the script must end at once, not once
# some 10 s timer has run out; ("mkdir", name) as soon as the script has
# made its work folder (whose name starts so), which must go with the rest.
# The script must end with its one line and the signal's status and leave
# nothing running or behind.
TIMED_CASES = [
    ("fixture_game_fps", "{b} 80 1", runner(), None, {}, ("first_exec",)),
    ("frame_work", "{b} 40", runner(), None, {}, ("first_exec",)),
    ("picture_cost", "{b} '' 40", runner(), None, {}, ("first_exec",)),
    ("sound_fm_cost", "{b} 40", runner(), None, {}, ("first_exec",)),
    ("same_output", "{r} {b} 130", runner(), runner(), {}, ("first_exec",)),
    ("position_cost", "{b} 40 {r}", runner(), runner(), {}, ("first_exec",)),
    ("fixture_game_fps", "{b} 80 2", runner(act=("sleep", "ok")), None, {}, ("exec", "quarvel")),
    ("frame_work", "{b} 40", runner(act=("sleep", "sleep")), None, {"signal": signal.SIGINT}, ("exec", "valgrind")),
    ("position_cost", "{b} 40 {m}", runner(), runner(), {"gone": "{m}"}, ("exec", "cmake")),
    ("fixture_game_fps", "{b} 80 2", runner(act=("reap", "ok")), None, {}, ("reap",)),
    ("fixture_game_fps", "{b} 80 2", runner(act=("reap", "ok")), None, {"signal": signal.SIGINT}, ("reap",)),
    # As the last run is reaped: the figures are made, but not printed.
    ("fixture_game_fps", "{b} 80 1", runner(act=("ok", "reap")), None, {}, ("reap",)),
    ("same_output", "{r} {b} 130", runner(), runner(act=("reap", "ok")), {"signal": signal.SIGINT}, ("reap",)),
    ("fixture_game_fps", "{b} 80 1", runner(), None, {}, ("mkdir", "qvl_bench_fixture")),
    ("frame_work", "{b} 40", runner(), None, {}, ("mkdir", "qvl_frame_work")),
    ("picture_cost", "{b} '' 40", runner(), None, {}, ("mkdir", "qvl_bench_picture")),
    ("sound_fm_cost", "{b} 40", runner(), None, {"signal": signal.SIGHUP}, ("mkdir", "qvl_bench_fm")),
    ("same_output", "{r} {b} 130", runner(), runner(), {"signal": signal.SIGINT}, ("mkdir", "qvl_same_output")),
    # position_cost as it hands over to the count, which makes frame_work's
    # work folder.
    ("position_cost", "{b} 40 {r}", runner(), runner(), {}, ("mkdir", "qvl_frame_work")),
]
# How soon after a run's end the script must have ended, though a signal
# came as it reaped the run: well under the 10 s after which a run that
# does not stop is killed.
REAP_SECONDS = 5

# bench/frame_split.py on profiles of its own: a profile in callgrind's
# format (with "{big}", a cost of 5,000 digits, "{long}", a name of 2 MiB,
# and "{sp}", a space at the end of a line), the frames (and the options
# after them), and then the lines it must print or, refused, a piece of its
# one line on standard error. "real" and "real half" are a
# callgrind profile of true, whole and its first half, "real sim" and "real
# sim half" the same with the cache and branch simulation on. "fifo" is a
# FIFO, the profile's first lines written into it, on which frame_split.py
# waits for more as it is sent the signal given instead of the lines: it
# must end with its one line and the status given. "full" is PROFILE with
# frame_split.py's standard output a pipe already full, on which it waits
# to write its figures as it is sent the signal given: the figures must
# come whole all the same, with status 0. "closed", "closed in and out"
# and "unread" are PROFILE with its standard output closed (`>&-`), its
# standard input too (`<&- >&-`), or a pipe nobody reads any more
# (`| true`): one line, status 1. A fourth field names the profile's file
# (cg.out without it).
PROFILE = """events: Ir
summary: 1000000
fn=(1) game::routine
0 400000
fn=(2) vdp_render_line
0 300000
cfn=(3) memcpy
calls=2 0
0 100000
fn=(3)
0 100000
fn=(4) ym2612_step
0 150000
fn=(5) main
0 50000
totals: 1000000
"""
# The same functions and costs as callgrind writes them with
# --cache-sim=yes --branch-sim=yes: more events, subpositions relative to the
# line before, inlined lines (fi=, fe=), calls= lines ending in a space, and
# a summary: above the totals: by the instructions of the block that ended
# the process, for which no cost line is written.
SIM_PROFILE = """# callgrind format
version: 1
creator: callgrind-3.19.0
pid: 4711
cmd:  build/host/quarvel --benchmark 10 game.bin
part: 1


desc: I1 cache: 32768 B, 64 B, 8-way associative
desc: D1 cache: 49152 B, 64 B, 12-way associative
desc: LL cache: 536870912 B, 64 B, 2-way associative

desc: Timerange: Basic block 0 - 215034
desc: Trigger: Program termination

positions: line
events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw Bc Bcm Bi Bim
summary: 1000002 224000 102001 101 2362 1917 77 330 360 134000 4300 370 23


ob=(1) /work/build/host/quarvel
fl=(1) game/routine.cpp
fn=(1) game::routine
120 250000 60000 20000 40 300 10 30 20 5 40000 900 100 4
+2 100000 20000 5000 0 10 0 0 0 0 20000 100
* 50000 10000

fl=(2) vdp/render.cpp
fn=(2) vdp_render_line
40 200000 50000 30000 20 500 400 10 100 50 30000 2000
fi=(3) vdp/line.h
-32 60000 12000 0 2
fe=(2)
+34 40000 8000 4000 0 0 0 0 0 0 5000 300 200 10
cob=(2) /usr/lib/x86_64-linux-gnu/libc.so.6
cfi=(4) ./string/../sysdeps/x86_64/multiarch/memmove-vec-unaligned-erms.S
cfn=(3) memcpy
calls=2 0 {sp}
* 100000 25000 25000 0 1500 1500 0 200 300 20000 100

ob=(2)
fl=(4)
fn=(3)
0 100000 25000 25000 0 1500 1500 0 200 300 20000 100

ob=(1)
fl=(5) sound/ym2612.cpp
fn=(4) ym2612_step
300 150000 30000 10000 8 40 2 8 4 1 12000 600 50 3

fl=(6) host/main.cpp
fn=(5) main
50 49990 9000 8000 30 12 5 28 6 4 7000 300 20 6
cfi=(1)
cfn=(1)
calls=10 120 {sp}
+2 400000 90000 25000 40 310 10 30 20 5 60000 1000 100 4
-1 10 0 1

totals: 1000000 224000 102001 100 2362 1917 76 330 360 134000 4300 370 23
"""
SPLIT_LINES = ["68000          40.0k host instructions a frame",
               "picture        40.0k host instructions a frame",
               "sound          15.0k host instructions a frame",
               "rewind          0.0k host instructions a frame",
               "other           5.0k host instructions a frame",
               "whole         100.0k"]
# The same with --counts: each share's instructions over the run.
SPLIT_COUNTS = ["68000 400000", "picture 400000", "sound 150000", "rewind 0", "other 50000", "whole 1000000"]
FRAME_SPLIT_CASES = [
    (PROFILE, "10", SPLIT_LINES),
    (PROFILE, "10 --counts", SPLIT_COUNTS),
    (SIM_PROFILE, "10 --counts", SPLIT_COUNTS),
    (PROFILE.split("fn=(4)")[0], "10 --counts", (FAIL, "line 2: its summary: is 1000000")),
    # Two positions a cost line (an address and a line).
    (PROFILE.replace("events: Ir", "positions: instr line\nevents: Ir").replace("\n0 ", "\n0x10 0 ")
     .replace("calls=2 0", "calls=2 0x20 0"), "10", SPLIT_LINES),
    # A profile with one of the two lines is whole too.
    (PROFILE.replace("summary: 1000000\n", ""), "10", SPLIT_LINES),
    (PROFILE.replace("summary: 1000000\n", "").replace("totals: 1000000\n", ""), "10",
     (FAIL, "has no summary: or totals: line")),
    # Cut short, or altered.
    (PROFILE.split("fn=(4)")[0], "10",
     (FAIL, "line 2: its summary: is 1000000, but the functions' costs add up to 800000: not a whole profile")),
    (PROFILE.replace("totals: 1000000", "totals: 1000001"), "10", (FAIL, "line 16: its totals: is 1000001")),
    (PROFILE.split("0 100000\nfn=(3)")[0], "10", (FAIL, "the profile ends after a calls= line")),
    # Costs that are no whole number of callgrind's: digits int() refuses,
    # and one too long for it.
    (PROFILE.replace("0 150000", "0 15\u00b2"), "10", (FAIL, "line 13: the cost '15\u00b2' is not a whole number")),
    (PROFILE.replace("0 150000", "0 {big}"), "10", (FAIL, "line 13: the cost '9999999999", "(of at most 20 digits)")),
    # A line longer than any callgrind writes is refused unread.
    (PROFILE.replace("fn=(5) main", "fn=(5) {long}"), "10", (FAIL, "line 14: a line of more than 1048576 bytes")),
    (PROFILE.replace("0 150000", "0 \x1b[2J"), "10", (FAIL, "line 13: the cost '\\x1b[2J' is not a whole number")),
    # A call's cost names its callee after its caller's fn= line.
    (PROFILE.replace("fn=(5) main\n0 50000", "fn=(5) main\ncalls=1 0\n0 25000\n0 50000"), "10",
     (FAIL, "line 16: a call's cost before any cfn= line")),
    # Digits of another script, which int() takes.
    (PROFILE.replace("0 150000", "0 \u0661\u0665\u0660\u0660\u0660\u0660"), "10",
     (FAIL, "line 13: the cost '\u0661\u0665\u0660\u0660\u0660\u0660' is not a whole number")),
    # A calls= line takes the cost line right after it, not one after a
    # cfn= line.
    (PROFILE.replace("cfn=(3) memcpy\ncalls=2 0\n", "calls=2 0\ncfn=(3) memcpy\n"), "10",
     (FAIL, "line 8: a calls= line without its cost line")),
    # The summary: may be above the totals:, not below them, and without
    # the totals: it must match.
    (SIM_PROFILE, "10", SPLIT_LINES),
    (SIM_PROFILE.replace("summary: 1000002 ", "summary: 999998 "), "10",
     (FAIL, "line 18: its summary: is 999998, but the functions' costs add up to 1000000")),
    (SIM_PROFILE.split("fl=(5)")[0], "10",
     (FAIL, "line 18: its summary: is 1000002, but the functions' costs add up to 800000: not a whole profile")),
    (SIM_PROFILE.replace("300 150000 ", "300 150001 "), "10",
     (FAIL, "its totals: is 1000000, but the functions' costs add up to 1000001")),
    (PROFILE, "\u00b2", (FAIL, "frames must be a whole number above 0, not '\u00b2'")),
    (PROFILE, "0", (FAIL, "frames must be a whole number above 0, not '0'")),
    # The profile's name in a line, shown escaped.
    ("events: Ir\nsummary: 0\n", "10", (FAIL, "/cg\\x1b[2J.out holds no costs"), "cg\x1b[2J.out"),
    (PROFILE.replace("summary: 1000000\n", "").replace("totals: 1000000\n", ""), "10",
     (FAIL, "/cg\\x1b[2J.out has no summary: or totals: line"), "cg\x1b[2J.out"),
    ("real", "1", ["re:%-8s +[0-9]+\\.[0-9]k host instructions a frame" % k
                   for k in ("68000", "picture", "sound", "rewind", "other")] + ["re:whole +[0-9]+\\.[0-9]k"]),
    ("real half", "1", (FAIL, "but the functions' costs add up to", "not a whole profile")),
    ("real sim", "1", ["re:%-8s +[0-9]+\\.[0-9]k host instructions a frame" % k
                       for k in ("68000", "picture", "sound", "rewind", "other")] + ["re:whole +[0-9]+\\.[0-9]k"]),
    ("real sim half", "1", (FAIL, "but the functions' costs add up to", "not a whole profile")),
    # Stopped by hand while it reads: no traceback, no share printed; the
    # bench scripts' signals, Ctrl-\ too.
    ("fifo", "30", (signal.SIGINT, 130)),
    ("fifo", "30", (signal.SIGTERM, 143)),
    ("fifo", "30", (signal.SIGHUP, 129)),
    ("fifo", "30", (signal.SIGQUIT, 131)),
    # Figures worked out are printed whole, whatever signal comes then.
    ("full", "10", (signal.SIGINT, SPLIT_LINES)),
    ("full", "10", (signal.SIGQUIT, SPLIT_LINES)),
    # Figures nobody can read: one line, no traceback.
    ("closed", "10", (FAIL, "[frame_split] cannot write to standard output: Bad file descriptor")),
    ("closed in and out", "10", (FAIL, "[frame_split] cannot write to standard output: Bad file descriptor")),
    ("unread", "10", (FAIL, "[frame_split] cannot write to standard output: Broken pipe")),
]
# scripts/shown.py, the escaper of the bench scripts and the build scripts,
# on texts and what it must make of them, byte for byte the runner's own
# escaper's answer (runtime/common/text_escape.cpp, built here with c++ and
# given the same texts): its table's rows, and the edges of each range of
# valid UTF-8. Beside these rows the two are given every text of one and
# two bytes and the three- and four-byte forms around each edge.
SHOWN_CASES = [
    (b"save 01.bin", "save 01.bin"),
    (b"a\\b", "a\\\\b"),
    (b"a\tb\rc\nd", "a\\tb\\rc\\nd"),
    (b"\x01\x1b[2J\x1f\x00", "\\x01\\x1b[2J\\x1f\\x00"),
    # The printable ASCII's edges: space and ~ as they are, DEL escaped.
    (b"\x1f \x7e\x7f", "\\x1f ~\\x7f"),
    ("Grüße € \U0001f3ae".encode(), "Grüße € \U0001f3ae"),
    # The C1 controls (U+0080-U+009F) escaped, U+00A0 after them kept.
    (b"\xc2\x80\xc2\x9b2J\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9b2J\\xc2\\x9f\u00a0"),
    (b"\xff\xfe\x80\xc0\xc1\xf5", "\\xff\\xfe\\x80\\xc0\\xc1\\xf5"),
    # Three-byte forms: overlong below U+0800 (E0 80-9F), U+0800 kept.
    (b"\xe0\x80\x80", "\\xe0\\x80\\x80"),
    (b"\xe0\x9f\xbf", "\\xe0\\x9f\\xbf"),
    (b"\xe0\xa0\x80", "\u0800"),
    # The surrogates (ED A0-BF) escaped, U+D7FF below them and U+E000 above
    # kept.
    (b"\xed\x9f\xbf", "\ud7ff"),
    (b"\xed\xa0\x80", "\\xed\\xa0\\x80"),
    (b"\xed\xbf\xbf", "\\xed\\xbf\\xbf"),
    (b"\xee\x80\x80", "\ue000"),
    # The F0 edge: U+FFFF the last of three bytes, U+10000 the first of
    # four, overlong four-byte forms (F0 80-8F) escaped; U+1F600, and
    # U+10FFFF the last, kept, past it escaped.
    (b"\xef\xbf\xbf", "\uffff"),
    (b"\xf0\x90\x80\x80", "\U00010000"),
    (b"\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"),
    (b"\xf0\x80\x80\x80", "\\xf0\\x80\\x80\\x80"),
    (b"\xf0\x9f\x98\x80", "\U0001f600"),
    (b"\xf4\x8f\xbf\xbf", "\U0010ffff"),
    (b"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"),
    # Sequences broken by an ASCII byte, cut by the end, a lone bad byte.
    (b"\xe2\x82A", "\\xe2\\x82A"),
    (b"ok\xe2\x82", "ok\\xe2\\x82"),
    (b"\xc3\xa9\xff\xc3\xa9", "é\\xffé"),
    # Whole up to 16,384 bytes once escaped; past that cut between two
    # characters, "..." within them.
    (b"\x01" * 4096, "\\x01" * 4096),
    (b"\x01" * 4097, "\\x01" * 4095 + "..."),
    ("é".encode() * 8193, "é" * 8190 + "..."),
]
ESCAPER = r"""
#include <cstdio>
#include <vector>

#include "runtime/common/text_escape.h"

// Each text on standard input (its length in 4 bytes, least first, then
// its bytes) as EscapedText shows a text: one line each.
int main() {
  unsigned char head[4];
  while (std::fread(head, 1, 4, stdin) == 4) {
    const std::size_t n = head[0] | head[1] << 8 | head[2] << 16 | std::size_t(head[3]) << 24;
    std::vector<char> text(n + 1), out(kEscapedBytesPerByte * kShownPathBytes + 1);
    if (std::fread(text.data(), 1, n, stdin) != n) return 1;
    text_escape(out.data(), out.size(), text.data(), n);
    std::printf("%s\n", out.data());
  }
  return 0;
}
"""


def edge_texts():
    """Every text of one and two bytes, and three- and four-byte forms with
    each lead byte, every second byte and continuation bytes at and past
    their edges."""
    texts = [bytes([a]) for a in range(256)] + [bytes([a, b]) for a in range(256) for b in range(256)]
    edges = (0x7F, 0x80, 0xBF, 0xC0)
    texts += [bytes([a, b, c]) for a in range(0xE0, 0xF0) for b in range(256) for c in edges]
    texts += [bytes([a, b, c, d]) for a in range(0xF0, 0xF8) for b in range(256) for c in edges for d in edges]
    return texts


def run_shown_cases(tmp):
    """SHOWN_CASES and edge_texts() through scripts/shown.py and through the
    runner's escaper: the first problems, or None."""
    sys.path.insert(0, os.path.join(os.path.dirname(BENCH), "scripts"))
    import shown
    root = os.path.dirname(BENCH)
    source, program = os.path.join(tmp, "escaper.cpp"), os.path.join(tmp, "escaper")
    with open(source, "w") as f:
        f.write(ESCAPER)
    subprocess.run([os.environ.get("CXX") or "c++", "-std=c++17", "-O1", "-Wall", "-Wextra", "-Werror", "-I", root,
                    "-o", program, source, os.path.join(root, "runtime", "common", "text_escape.cpp")], check=True)
    texts = [t for t, _ in SHOWN_CASES] + edge_texts()
    given = b"".join(len(t).to_bytes(4, "little") + t for t in texts)
    answers = subprocess.run([program], input=given, capture_output=True, check=True).stdout.split(b"\n")[:-1]
    problems = []
    if len(answers) != len(texts):
        return "the runner's escaper answered %d texts of %d" % (len(answers), len(texts))
    for number, (text, runner_shows) in enumerate(zip(texts, answers)):
        try:
            ours = shown.shown(text).encode("utf-8")
        except Exception as e:  # a table's edge moved: whatever it raises
            ours = ("%s: %s" % (type(e).__name__, e)).encode()
        if number < len(SHOWN_CASES) and ours != SHOWN_CASES[number][1].encode("utf-8"):
            problems.append("shown(%r) is %r, not %r" % (text[:16], ours[:64], SHOWN_CASES[number][1][:64]))
        if ours != runner_shows:
            problems.append("shown(%r) is %r, the runner shows %r" % (text[:16], ours[:64], runner_shows[:64]))
    if problems:
        return "the escaper, %d problems:\n    %s" % (len(problems), "\n    ".join(problems[:20]))
    return None


# How each script's lines begin.
TAGS = {"fixture_game_fps": "[bench]", "picture_cost": "[bench]", "sound_fm_cost": "[bench]",
        "frame_work": "[frame_work]", "same_output": "[same_output]", "position_cost": "[position_cost]"}


def default_signals():
    """The signals a script is stopped by, as a terminal's job has them, even
    where this test was started with them ignored (SIGINT by a shell that
    starts it in the background, SIGHUP by nohup): a shell cannot trap a
    signal ignored when it started."""
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
        signal.signal(sig, signal.SIG_DFL)


def finish(p):
    """Waits for a script started in a session of its own: its output and
    standard error, and whether it was still running after 120 s (then it is
    killed with its process group)."""
    try:
        stdout, stderr = p.communicate(timeout=120)
        return stdout or "", stderr, False
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        stdout, stderr = p.communicate()
        return stdout or "", stderr, True


def path_without(name, tmp):
    """PATH with no program of that name: a folder of PATH that holds one is
    stood in for by a folder in tmp of links to everything else in it."""
    dirs = []
    for d in os.environ.get("PATH", "").split(os.pathsep):
        if d and os.path.exists(os.path.join(d, name)):
            shadow = tempfile.mkdtemp(dir=tmp)
            for entry in os.listdir(d):
                if entry != name:
                    os.symlink(os.path.join(d, entry), os.path.join(shadow, entry))
            d = shadow
        dirs.append(d)
    return os.pathsep.join(dirs)


# A sitecustomize.py that takes os.pidfd_open away, as Python before 3.9
# has none, or with QVL_TEST_PIDFD_REFUSED (an errno's name) makes it fail
# so, as a kernel without it (ENOSYS) or a seccomp filter (EPERM) does, and
# notes in the file QVL_TEST_NO_PIDFD that it did.
NO_PIDFD = """import errno
import os


def note():
    with open(os.environ["QVL_TEST_NO_PIDFD"], "a") as f:
        f.write("%d\\n" % os.getpid())


def refused(pid, flags=0):
    note()
    number = getattr(errno, os.environ["QVL_TEST_PIDFD_REFUSED"])
    raise OSError(number, os.strerror(number))


if hasattr(os, "pidfd_open"):
    if os.environ.get("QVL_TEST_PIDFD_REFUSED"):
        os.pidfd_open = refused
    else:
        del os.pidfd_open
        note()
"""

# A sitecustomize.py that notes in the file QVL_TEST_WATCH_LOG each signal
# os.kill or os.killpg sends (signal 0 asks for none), and each time /proc is
# listed, with the time.
WATCH = """import os
import time


def note(what):
    with open(os.environ["QVL_TEST_WATCH_LOG"], "a") as f:
        f.write("%d %s\\n" % (os.getpid(), what))


def watched(name, real):
    def call(target, sig):
        if sig != 0:
            note("%s %d %d" % (name, target, sig))
        return real(target, sig)
    return call


def listdir(path=".", real=os.listdir):
    if path == "/proc":
        note("scan %.3f" % time.monotonic())
    return real(path)


os.kill = watched("kill", os.kill)
os.killpg = watched("killpg", os.killpg)
os.listdir = listdir
"""

# The stand-in of bench/frame_split.py that "split" puts in a copy of the
# project: it prints the lines given, whatever the profile.
SPLIT = """import sys
sys.stdout.write(%r)
"""


class Setup:
    """The stand-in builds and tools of one case in tmp, and what they noted.
    Options beside those of the stand-ins: "build" names this build's folder
    (build), "cdpath" exports a CDPATH in which a folder of that name is
    somewhere else, "oldpwd" exports an OLDPWD (a path as paths() fills it
    in), "env" holds more variables for the script and "cpus" the cores the
    script may use; "sigchld" "ignored" starts the script with SIGCHLD
    ignored (as `env --ignore-signal=CHLD` does), "ignored" with that signal
    ignored (as nohup does SIGHUP), "no_pidfd" with a Python
    without os.pidfd_open (or with one that fails with that errno's name),
    "watched" with its signals by process id and its listings of /proc
    noted (WATCH), "decoys" with a PYTHONPATH whose first folder holds
    modules named as the scripts' own (tests/support/clean_env.py),
    "stdout" "closed" with its standard output a pipe nobody reads any
    more, "closed" with those descriptors closed, "memory" with at most
    that many bytes of address space; "split" runs a copy of the project's
    bench/ and scripts/ whose bench/frame_split.py prints the lines given;
    "stays" is a path a script must leave in place."""

    def __init__(self, tmp, new, ref, opts, ccache=False):
        self.tmp = tmp
        self.log = os.path.join(tmp, "standins.log")
        self.cmake_args = os.path.join(tmp, "cmake_args.log")
        self.build = os.path.join(tmp, opts.get("build", "build"))
        make_build(self.build, new, self.log, opts.get("sound"))
        self.builds = [self.build]
        if ref is not None:
            make_build(os.path.join(tmp, "ref"), ref, self.log, opts.get("sound"))
            self.builds.append(os.path.join(tmp, "ref"))
            # An unmarked build as bench/position_cost leaves it.
            with open(os.path.join(tmp, "ref", "CMakeCache.txt"), "w") as f:
                f.write("QVL_BUILD_TESTS:BOOL=OFF\nQVL_NO_POSITION_MARKS:BOOL=ON\n")
            open(os.path.join(tmp, "ref", "build.ninja"), "w").close()
        os.makedirs(os.path.join(tmp, "empty"))
        # A build of one's own (the position marks in), a folder that is no
        # build, and a link to this build.
        os.makedirs(os.path.join(tmp, "marked"))
        with open(os.path.join(tmp, "marked", "CMakeCache.txt"), "w") as f:
            f.write("QVL_NO_POSITION_MARKS:BOOL=OFF\n")
        os.makedirs(os.path.join(tmp, "notes"))
        open(os.path.join(tmp, "notes", "todo.txt"), "w").close()
        os.symlink(self.build, os.path.join(tmp, "link"))
        bindir = os.path.join(tmp, "bin")
        write_exe(os.path.join(bindir, "valgrind"), fill(VALGRIND, {"PROFILE": opts.get("profile", 1),
                                                                    "LOG": self.log}))
        write_exe(os.path.join(bindir, "cmake"), fill(CMAKE, {
            "STATUS": opts.get("cmake", 0), "SLEEP": opts.get("cmake_sleep", ""), "LOG": self.log,
            "ARGS": self.cmake_args, "TEMPLATE": os.path.join(self.builds[-1], "host", "quarvel")}))
        os.symlink(sys.executable, os.path.join(bindir, "python3"))
        if ccache:
            write_exe(os.path.join(bindir, "ccache"), "#!/bin/sh\nexec \"$@\"\n")
            path = os.environ.get("PATH", "")
        else:
            path = path_without("ccache", tmp)
        self.env = clean_env({"PATH": bindir + os.pathsep + path})
        self.cpus = opts.get("cpus")
        self.env.update(opts.get("env", {}))
        if opts.get("decoys"):
            root = os.path.dirname(BENCH)
            self.env.update(PYTHONSAFEPATH="1", PYTHONPATH=os.pathsep.join(
                [decoys(tmp), os.path.join(root, "scripts"), os.path.join(root, "bench")]))
        if opts.get("cdpath"):
            os.makedirs(os.path.join(tmp, "elsewhere", opts.get("build", "build")))
            self.env["CDPATH"] = os.path.join(tmp, "elsewhere")
        if "oldpwd" in opts:
            self.env["OLDPWD"] = self.paths(opts["oldpwd"])
        self.sigchld = opts.get("sigchld")
        self.ignored = opts.get("ignored")
        self.closed = opts.get("stdout") == "closed"
        self.closed_fds = opts.get("closed", ())
        self.memory = opts.get("memory")
        self.no_pidfd = self.watch = None
        if opts.get("no_pidfd") or opts.get("watched"):
            shim = os.path.join(tmp, "shim")
            os.makedirs(shim)
            with open(os.path.join(shim, "sitecustomize.py"), "w") as f:
                f.write(NO_PIDFD if opts.get("no_pidfd") else WATCH)
            self.env["PYTHONPATH"] = shim
        if opts.get("no_pidfd"):
            self.no_pidfd = os.path.join(tmp, "no_pidfd.log")
            self.env["QVL_TEST_NO_PIDFD"] = self.no_pidfd
            if opts["no_pidfd"] is not True:
                self.env["QVL_TEST_PIDFD_REFUSED"] = opts["no_pidfd"]
        elif opts.get("watched"):
            self.watch = os.path.join(tmp, "watch.log")
            self.env["QVL_TEST_WATCH_LOG"] = self.watch
        self.bench = BENCH
        if "split" in opts:
            root = os.path.join(tmp, "project")
            for folder in ("bench", "scripts"):
                shutil.copytree(os.path.join(os.path.dirname(BENCH), folder), os.path.join(root, folder))
            with open(os.path.join(root, "bench", "frame_split.py"), "w") as f:
                f.write(SPLIT % opts["split"])
            self.bench = os.path.join(root, "bench")

    def paths(self, text):
        """text with {b} (this build), {r} (the reference or other build),
        {e} (an empty folder), {m} (a missing one), {k} (a build with the
        position marks), {n} (a folder that holds no build) and {l} (a link
        to this build) filled in."""
        t = self.tmp
        return text.format(b=self.build, r=os.path.join(t, "ref"), e=os.path.join(t, "empty"),
                           m=os.path.join(t, "nothing"), k=os.path.join(t, "marked"), n=os.path.join(t, "notes"),
                           l=os.path.join(t, "link"))

    def argv(self, script, args):
        return [os.path.join(self.bench, script)] + shlex.split(self.paths(args))

    def start(self, script, args, env=None):
        """Starts the script in a session of its own, as a shell makes a job
        its process group, with its signals at their defaults, on the cores
        the case gives and with this setup's environment or env."""
        def prepare():
            default_signals()
            if self.sigchld == "ignored":
                signal.signal(signal.SIGCHLD, signal.SIG_IGN)
            if self.ignored:
                signal.signal(self.ignored, signal.SIG_IGN)
            if self.cpus:
                os.sched_setaffinity(0, self.cpus)
            for fd in self.closed_fds:
                os.close(fd)
            if self.memory:
                resource.setrlimit(resource.RLIMIT_AS, (self.memory, self.memory))
        reader = writer = None
        if self.closed:
            reader, writer = os.pipe()
        try:
            return subprocess.Popen(self.argv(script, args), env=env or self.env, cwd=self.tmp,
                                    stdin=subprocess.DEVNULL, stdout=writer or subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True, start_new_session=True, preexec_fn=prepare)
        finally:
            if self.closed:
                os.close(reader)
                os.close(writer)

    def run(self, script, args):
        """Runs the script to its end: the process, its output lines and its
        standard error lines. A script still running after 120 s is killed
        with its process group, and a last line on standard error says so."""
        p = self.start(script, args)
        stdout, stderr, killed = finish(p)
        if killed:
            stderr += "\n(the test killed the script, still running after 120 s)\n"
        return p, stdout.splitlines(), stderr.splitlines()

    def no_pidfd_problems(self):
        """With "no_pidfd": that the script ran without os.pidfd_open."""
        if self.no_pidfd and not os.path.exists(self.no_pidfd):
            return ["os.pidfd_open was never taken away"]
        return []

    def watch_problems(self):
        """With "watched": a process signalled by its id (a pidfd signals
        it), or /proc looked through more often than once a second (and
        four times besides), by any Python process of the script."""
        if not self.watch:
            return []
        problems = []
        scans = {}
        with open(self.watch) if os.path.exists(self.watch) else open(os.devnull) as f:
            for line in f:
                pid, what, *rest = line.split()
                if what == "scan":
                    scans.setdefault(pid, []).append(float(rest[0]))
                else:
                    problems.append("os.%s(%s) signalled a process by its id" % (what, ", ".join(rest)))
        for pid, times in scans.items():
            if len(times) > times[-1] - times[0] + 4:
                problems.append("process %s looked through /proc %d times in %.1f s" % (pid, len(times),
                                                                                         times[-1] - times[0]))
        if not scans:
            problems.append("/proc was never looked through")
        return problems[:5]

    def noted(self):
        """(kind, process id, folder or file) of every stand-in started."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [(w[0], int(w[1]), w[2].strip() if len(w) > 2 else "") for w in (l.split(None, 2) for l in f) if w]

    def leftovers(self, kept=()):
        """What a script left behind: stand-ins still running, folders and
        logs it was given that are still there (but those in kept), and
        files a runner wrote beside itself in a build. Stops and removes
        them, so that a failing case leaves nothing either."""
        problems = []
        for build in self.builds:
            written = sorted(set(os.listdir(os.path.join(build, "host"))) - {"quarvel"})
            if written:
                problems.append("a runner ran in %s/host and wrote %s there" % (build, ", ".join(written)))
        for kind, pid, where in self.noted():
            if kind in ("asleep",):
                continue
            try:
                with open("/proc/%d/stat" % pid) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except OSError:
                state = None
            if state is not None and state != "Z":
                problems.append("%s %d still running" % (kind, pid))
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            mine = where == self.tmp or where.startswith(self.tmp + "/")
            if where.startswith("/tmp/qvl_") and not mine and where not in kept and os.path.exists(where):
                problems.append("%s left behind" % where)
                top = os.path.join("/tmp", where.split("/")[2])
                if os.path.isdir(top):
                    subprocess.run(["rm", "-rf", top])
                else:
                    os.remove(top)
        return problems


def check_failure(script, p, out, err, pieces, setup):
    problems = []
    if p.returncode != 1:
        problems.append("exit status %d after a failed run, not 1" % p.returncode)
    if len(err) != 1:
        problems.append("%d lines on standard error, not one" % len(err))
    else:
        for piece in pieces:
            piece = setup.paths(piece)
            if piece not in err[0]:
                problems.append("the line on standard error does not say %r" % piece)
    # A failed build's output is kept in a log the line names.
    log = re.search(r"\(output in (/\S+)\)", err[0]) if err else None
    kept = ()
    if log:
        kept = (log.group(1),)
        if not os.path.isfile(log.group(1)):
            problems.append("the log %s is missing" % log.group(1))
        else:
            os.remove(log.group(1))
    printed = figures(script, out)
    if printed:
        problems.append("lines printed for a failed run: %r" % printed[:3])
    return problems, kept


def figures(script, out):
    """What a script printed that it may not print after a failed run."""
    allowed = BEFORE_FAILURE.get(script)
    return [line for line in out if not (allowed and allowed.match(line))]


def run_case(case, tmp):
    script, args, new, ref, opts, expect = case
    setup = Setup(tmp, new, ref, opts)
    p, out, err = setup.run(script, args)
    kept = ()
    if isinstance(expect, tuple):
        problems, kept = check_failure(script, p, out, err, expect[1:], setup)
    else:
        problems = []
        if p.returncode != 0:
            problems.append("exit status %d" % p.returncode)
        if err:
            problems.append("standard error: %r" % err[:3])
        if len(out) != len(expect):
            problems.append("%d lines printed, not %d" % (len(out), len(expect)))
        for got, want in zip(out, expect):
            ok = re.fullmatch(want[3:], got) if want.startswith("re:") else got == want
            if not ok:
                problems.append("printed %r, not %r" % (got, want))
        if "stays" in opts and not os.path.exists(setup.paths(opts["stays"])):
            problems.append("%s is gone" % setup.paths(opts["stays"]))
    problems += setup.no_pidfd_problems() + setup.watch_problems()
    problems += setup.leftovers(kept)
    if problems:
        return "%s %s: %s\n    stdout: %r\n    stderr: %r" % (script, args, "; ".join(problems), out[:6], err[:4])
    return None


def run_arg_case(case, tmp):
    script, args, piece = case
    setup = Setup(tmp, runner(), runner(), {})
    p, out, err = setup.run(script, args)
    piece = setup.paths(piece)
    problems = []
    if p.returncode != 2:
        problems.append("exit status %d, not 2" % p.returncode)
    if len(err) != 1:
        problems.append("%d lines on standard error, not one" % len(err))
    elif piece not in err[0] or ("usage: bench/%s " % script) not in err[0]:
        problems.append("the line on standard error does not say %r and the usage" % piece)
    if out:
        problems.append("printed %r" % out[:3])
    if setup.noted() or os.path.exists(setup.cmake_args):
        problems.append("a run was started: %r" % setup.noted()[:3])
    problems += setup.leftovers()
    if problems:
        return "%s %s: %s\n    stderr: %r" % (script, args, "; ".join(problems), err[:4])
    return None


def run_jobs_case(case, tmp):
    jobs, ccache, launcher, want_jobs = case
    setup = Setup(tmp, runner(), runner(), {}, ccache=ccache)
    if jobs is not None:
        setup.env["QVL_JOBS"] = jobs
    p, out, err = setup.run("position_cost", "{b} 40 {r}")
    calls = []
    if os.path.exists(setup.cmake_args):
        with open(setup.cmake_args) as f:
            calls = [line.split() for line in f]
    problems = []
    if launcher is None:
        want = "[position_cost] QVL_JOBS='%s' is not a number of jobs" % jobs
        if p.returncode != 2:
            problems.append("exit status %d, not 2" % p.returncode)
        if len(err) != 1 or not err[0].startswith(want):
            problems.append("standard error does not say %r alone" % want)
        if calls or out:
            problems.append("went on: cmake %r, printed %r" % (calls, out[:2]))
    else:
        if p.returncode != 0 or err:
            problems.append("exit status %d, standard error %r" % (p.returncode, err[:2]))
        configure = [c for c in calls if c[:1] != ["--build"]]
        build = [c for c in calls if c[:1] == ["--build"]]
        if len(configure) != 1:
            problems.append("configured %d times, not once" % len(configure))
        else:
            for lang in ("CXX", "C"):
                arg = "-DCMAKE_%s_COMPILER_LAUNCHER=%s" % (lang, launcher)
                if arg not in configure[0]:
                    problems.append("the configure step was not given %s" % arg)
        if len(build) != 1 or build[0][1:] != [os.path.realpath(os.path.join(tmp, "ref")), "-j", want_jobs,
                                               "--target", "quarvel"]:
            problems.append("built with %r, not -j %s" % (build, want_jobs))
    problems += setup.leftovers()
    if problems:
        return "position_cost QVL_JOBS=%r ccache %s: %s" % (jobs, "on PATH" if ccache else "missing",
                                                            "; ".join(problems))
    return None


def await_sleepers(setup, p, sleepers):
    """Waits until that many stand-ins of the script have noted that they
    sleep; a problem when the script ends or a minute goes by first."""
    deadline = time.monotonic() + 60
    while sum(1 for n in setup.noted() if n[0] == "asleep") < sleepers:
        if p.poll() is not None or time.monotonic() > deadline:
            return ["the stand-ins never all slept"]
        time.sleep(0.05)
    return []


def run_interrupt_case(case, how, tmp):
    script, args, new, ref, opts, sleepers = case
    name, sig, group, status = how
    setup = Setup(tmp, new, ref, opts)
    p = setup.start(script, args)
    problems = await_sleepers(setup, p, sleepers)
    sent = time.monotonic()
    if not problems:
        if group:
            os.killpg(p.pid, sig)
        else:
            os.kill(p.pid, sig)
    stdout, stderr, killed = finish(p)
    took = time.monotonic() - sent
    if killed:
        problems.append("still running 120 s after the signal")
    elif opts.get("stray") and not STRAY_SECONDS[0] <= took <= STRAY_SECONDS[1]:
        problems.append("ended %.1f s after the signal, not within %g to %g s" % ((took,) + STRAY_SECONDS))
    termed = {n[1] for n in setup.noted() if n[0] == "termed"}
    if len(termed) < opts.get("termed", 0):
        problems.append("SIGTERM reached %d processes of the run, not %d" % (len(termed), opts["termed"]))
    late = [n[2] for n in setup.noted() if n[0] == "latestatus"]
    if opts.get("late") and late != ["143"]:
        problems.append("the process that joined the run's group after its SIGTERM ended with %r, not by SIGTERM "
                        "(143)" % late)
    out, err = stdout.splitlines(), stderr.splitlines()
    problems += interrupted_problems(script, p, out, err, status, opts, setup)
    if problems:
        return "%s %s, %s: %s\n    stdout: %r\n    stderr: %r" % (script, args, name, "; ".join(problems),
                                                                 out[:4], err[:4])
    return None


def run_together_case(case, tmp):
    script, args, new, ref, opts, sleepers, sent, acted = case
    setup = Setup(tmp, new, ref, opts)
    p = setup.start(script, args)
    problems = await_sleepers(setup, p, sleepers)
    if not problems:
        os.kill(p.pid, signal.SIGSTOP)
        deadline = time.monotonic() + 60
        while not stopped(p.pid) and time.monotonic() < deadline:
            time.sleep(0.01)
        for sig in sent:
            os.kill(p.pid, sig)
        os.kill(p.pid, signal.SIGCONT)
    stdout, stderr, killed = finish(p)
    if killed:
        problems.append("still running 120 s after the signals")
    out, err = stdout.splitlines(), stderr.splitlines()
    problems += interrupted_problems(script, p, out, err, 128 + acted, opts, setup)
    if err and err[0] != "%s interrupted by %s (its runs were stopped)" % (TAGS[script], signal.Signals(acted).name):
        problems.append("standard error does not name %s" % signal.Signals(acted).name)
    if problems:
        return "%s %s, %s together: %s\n    stderr: %r" % (
            script, args, " and ".join(signal.Signals(sig).name for sig in sent), "; ".join(problems), err[:4])
    return None


def stopped(pid):
    """Whether the process is stopped (SIGSTOP)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "T"
    except OSError:
        return False


def run_ignored_case(case, tmp):
    script, args, new, ref, opts, sleepers, expect = case
    sig = opts["ignored"]
    setup = Setup(tmp, new, ref, opts)
    p = setup.start(script, args)
    problems = await_sleepers(setup, p, sleepers)
    if not problems:
        os.killpg(p.pid, sig)
        held = [n[1] for n in setup.noted() if n[0] == "asleep"]
        for pid in held:
            os.kill(pid, sig)
        # A script that took the signal acts on it at the latest as the
        # woken run ends, when it looks again.
        for pid in held:
            os.kill(pid, signal.SIGUSR1)
    stdout, stderr, killed = finish(p)
    out, err = stdout.splitlines(), stderr.splitlines()
    if killed:
        problems.append("still running after 120 s")
    if p.returncode != 0 or err:
        problems.append("exit status %d, standard error %r" % (p.returncode, err[:2]))
    if len(out) != len(expect) or not all(re.fullmatch(want[3:], got) if want.startswith("re:") else got == want
                                          for got, want in zip(out, expect)):
        problems.append("printed %r" % out[:4])
    problems += setup.leftovers()
    if problems:
        return "%s %s, %s ignored from the start: %s" % (script, args, signal.Signals(sig).name, "; ".join(problems))
    return None


def run_killed_case(case, tmp):
    script, args, new, ref, opts, sleepers = case
    setup = Setup(tmp, new, ref, opts)
    p = setup.start(script, args)
    problems = await_sleepers(setup, p, sleepers)
    os.kill(p.pid, signal.SIGKILL)
    finish(p)
    # The runs were signalled as the script went; each ends in its own time.
    deadline = time.monotonic() + KILLED_SECONDS
    while time.monotonic() < deadline and any(running(pid) for _, pid, _ in setup.noted()):
        time.sleep(0.05)
    # What the script could not remove: its work folder and log.
    for _, _, where in setup.noted():
        if where.startswith("/tmp/qvl_"):
            top = os.path.join("/tmp", where.split("/")[2])
            if os.path.isdir(top):
                shutil.rmtree(top, ignore_errors=True)
            elif os.path.exists(top):
                os.remove(top)
    problems += setup.watch_problems() + setup.leftovers()
    if problems:
        return "%s %s, the script killed: %s" % (script, args, "; ".join(problems))
    return None


def running(pid):
    """Whether the process lives and has not ended (a zombie has)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def interrupted_problems(script, p, out, err, status, opts, setup):
    """What is wrong with how an interrupted script ended: its status, its
    one line, what it printed and what it left."""
    problems = []
    if p.returncode != status:
        problems.append("exit status %d, not %d" % (p.returncode, status))
    if len(err) != 1 or not err[0].startswith(TAGS[script] + " interrupted by "):
        problems.append("standard error is not one line that says %s was interrupted" % TAGS[script])
    if "gone" in opts and os.path.exists(setup.paths(opts["gone"])):
        problems.append("%s is still there" % setup.paths(opts["gone"]))
    printed = figures(script, out)
    if printed:
        problems.append("lines printed: %r" % printed[:3])
    return problems + setup.watch_problems() + setup.leftovers()


def build_faults(tmp):
    """FAULTS built as a library to preload, in tmp."""
    source, library = os.path.join(tmp, "faults.c"), os.path.join(tmp, "faults.so")
    with open(source, "w") as f:
        f.write(FAULTS)
    compiler = os.environ.get("CC") or "cc"
    subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-Wall", "-Wextra", "-Werror", "-o", library, source, "-ldl"],
                   check=True)
    return library


def run_timed_case(case, faults, tmp):
    script, args, new, ref, opts, moment = case
    sig = opts.get("signal", signal.SIGTERM)
    setup = Setup(tmp, new, ref, opts)
    env = dict(setup.env)
    fault_log = os.path.join(tmp, "faults.log")
    env.update(LD_PRELOAD=faults, QVL_TEST_FAULT_LOG=fault_log, QVL_TEST_FAULT_SIGNAL=str(int(sig)))
    variable = {"first_exec": "QVL_TEST_SIGNAL_AT_FIRST_EXEC", "exec": "QVL_TEST_SIGNAL_AT_EXEC",
                "reap": "QVL_TEST_SIGNAL_AT_REAP", "mkdir": "QVL_TEST_SIGNAL_AT_MKDIR"}[moment[0]]
    env[variable] = os.path.join(tmp, "fault")
    # The runner arms the reap with its parent's id; the others are armed now.
    if moment[0] != "reap":
        with open(env[variable], "w") as f:
            f.write(moment[1] if len(moment) > 1 else "*")
    p = setup.start(script, args, env)
    problems = []
    stdout, stderr, killed = finish(p)
    if killed:
        problems.append("still running after 120 s")
    ended = time.monotonic()
    out, err = stdout.splitlines(), stderr.splitlines()
    fired = []
    if os.path.exists(fault_log):
        with open(fault_log) as f:
            fired = [line.rstrip("\n").split(" ", 3) for line in f if line.split()[:1] == [moment[0]]]
    if not fired:
        problems.append("the fault never fired (the script ended first)")
    elif moment[0] == "reap" and ended - float(fired[0][2]) > REAP_SECONDS:
        problems.append("ended %.1f s after the signal" % (ended - float(fired[0][2])))
    elif moment[0] == "mkdir" and os.path.exists(fired[0][3]):
        problems.append("%s left behind" % fired[0][3])
        shutil.rmtree(fired[0][3], ignore_errors=True)
    problems += interrupted_problems(script, p, out, err, 128 + sig, opts, setup)
    if problems:
        return "%s %s, %s at %s: %s\n    stdout: %r\n    stderr: %r" % (
            script, args, signal.Signals(sig).name, " ".join(moment), "; ".join(problems), out[:4], err[:4])
    return None


def real_profile(tmp, kind):
    """A callgrind profile of true ("real ...", with "sim" the cache and
    branch simulation on), whole or with "half" its first half; None without
    valgrind."""
    if shutil.which("valgrind") is None:
        return None
    path = os.path.join(tmp, "cg.true")
    sim = ["--cache-sim=yes", "--branch-sim=yes"] if "sim" in kind.split() else []
    subprocess.run(["valgrind", "--tool=callgrind"] + sim + ["--callgrind-out-file=" + path, "true"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    if "half" in kind.split():
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(data[:len(data) // 2])
    return path


def run_frame_split_case(case, tmp):
    profile, frames, expect = case[:3]
    name = case[3] if len(case) > 3 else "cg.out"
    if profile == "fifo":
        return run_frame_split_signal(frames, *expect, tmp)
    if profile == "full":
        return run_frame_split_full(frames, *expect, tmp)
    if profile.startswith("real"):
        path = real_profile(tmp, profile)
        if path is None:
            print("skipped (no valgrind): frame_split.py on a %s profile" % profile)
            return None
    elif profile in ("closed", "closed in and out", "unread"):
        return run_frame_split_unwritten(frames, profile, expect, tmp)
    else:
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(profile.replace("{big}", "9" * 5000).replace("{sp}", " ").replace("{long}", "f" * (1 << 21)))
    r = subprocess.run([sys.executable, os.path.join(BENCH, "frame_split.py"), path] + frames.split(" "), cwd=tmp,
                       env=clean_env(), capture_output=True, text=True, timeout=120)
    out, err = r.stdout.splitlines(), r.stderr.splitlines()
    problems = []
    if isinstance(expect, tuple):
        if r.returncode == 0:
            problems.append("exit status 0")
        if len(err) != 1:
            problems.append("%d lines on standard error, not one" % len(err))
        elif not err[0].startswith("[frame_split] ") or any(piece not in err[0] for piece in expect[1:]):
            problems.append("the line on standard error does not say %r" % (expect[1:],))
        if out:
            problems.append("printed %r" % out[:3])
    else:
        if r.returncode != 0 or err:
            problems.append("exit status %d, standard error %r" % (r.returncode, err[:2]))
        if len(out) != len(expect) or not all(
                re.fullmatch(want[3:], got) if want.startswith("re:") else got == want for got, want in zip(out, expect)):
            problems.append("printed %r, not %r" % (out, expect))
    if problems:
        return "frame_split.py on %r..., frames %r: %s\n    stderr: %r" % (profile[:60], frames, "; ".join(problems),
                                                                         err[:2])
    return None


def run_frame_split_unwritten(frames, how, expect, tmp):
    """frame_split.py on PROFILE with its standard output closed (and its
    input, with "closed in and out") or a pipe whose reader has gone."""
    path = os.path.join(tmp, "cg.out")
    with open(path, "w") as f:
        f.write(PROFILE)
    reader, writer = os.pipe()
    os.close(reader)

    def prepare():
        if how.startswith("closed"):
            os.close(1)
        if how == "closed in and out":
            os.close(0)
    try:
        r = subprocess.run([sys.executable, os.path.join(BENCH, "frame_split.py"), path, frames], cwd=tmp,
                           env=clean_env(), stdout=writer, stderr=subprocess.PIPE, text=True, timeout=120,
                           preexec_fn=prepare)
    finally:
        os.close(writer)
    if r.returncode != 1 or r.stderr != expect[1] + "\n":
        return "frame_split.py with standard output %s: status %d and on standard error %r, not 1 and %r" % (
            how, r.returncode, r.stderr[:400], expect[1])
    return None


def blocked_writing(pid):
    """Whether the process sleeps in a write to its standard output (where
    /proc shows its system call; elsewhere, whether it sleeps at all)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    if state != "S":
        return False
    try:
        with open("/proc/%d/syscall" % pid) as f:
            call = f.read().split()
    except OSError:
        return True
    # The system call's number, then its arguments: the first is the
    # descriptor.
    return len(call) < 2 or call[1] == "0x1"


def run_frame_split_full(frames, sig, expect, tmp):
    """frame_split.py on PROFILE, its standard output a pipe already full:
    sent sig as it waits to write its figures, then read."""
    path = os.path.join(tmp, "cg.out")
    with open(path, "w") as f:
        f.write(PROFILE)
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    filled = 0
    for size in (65536, 1):
        try:
            while True:
                filled += os.write(writer, b"x" * size)
        except BlockingIOError:
            pass
    os.set_blocking(writer, True)
    try:
        p = subprocess.Popen([sys.executable, os.path.join(BENCH, "frame_split.py"), path, frames], cwd=tmp,
                             env=clean_env(), stdout=writer, stderr=subprocess.PIPE, start_new_session=True,
                             preexec_fn=default_signals)
    finally:
        os.close(writer)
    problems = []
    give_up = time.monotonic() + 120
    while p.poll() is None and not blocked_writing(p.pid) and time.monotonic() < give_up:
        time.sleep(0.01)
    if p.poll() is not None:
        problems.append("ended before it wrote its figures")
    else:
        os.kill(p.pid, sig)
    with os.fdopen(reader, "rb") as f:
        out = f.read()
    err = p.stderr.read().decode("utf-8", "replace")
    p.stderr.close()
    p.wait()
    want = ("x" * filled + "\n".join(expect) + "\n").encode()
    if p.returncode != 0 or err or out != want:
        problems.append("status %d, on standard error %r and printed %r, not 0 and %r alone"
                        % (p.returncode, err[:400], out[filled:][:400], expect))
    if problems:
        return "frame_split.py sent %s as it writes its figures: %s" % (signal.Signals(sig).name, "; ".join(problems))
    return None


def busy_shell_runs(shared):
    """"busy_shell": the first case of each script, the job counts and the
    first profiles of frame_split.py, from a shell that sets what changes
    a job count, a Python's import path and the runner's runs (busy_shell()
    in tests/support/clean_env.py), set in this test's own environment: no
    case may inherit it."""
    os.environ.update(busy_shell(shared))
    firsts = {}
    for case in CASES:
        firsts.setdefault(case[0], case)
    return ([(run_case, (c,)) for c in firsts.values()] + [(run_jobs_case, (c,)) for c in JOBS_CASES]
            + [(run_frame_split_case, (c,)) for c in FRAME_SPLIT_CASES[:3]])


def main():
    scripts = {c[0] for c in CASES} | {"frame_split", "shown"}
    wanted = sys.argv[1:] or sorted(scripts)
    unknown = [w for w in wanted if w not in scripts | {"busy_shell"}]
    if unknown:
        sys.exit("no cases for %s" % ", ".join(unknown))
    runs = [(run_case, (c,)) for c in CASES if c[0] in wanted]
    runs += [(run_arg_case, (c,)) for c in ARG_CASES if c[0] in wanted]
    if "position_cost" in wanted:
        runs += [(run_jobs_case, (c,)) for c in JOBS_CASES]
    runs += [(run_ignored_case, (c,)) for c in IGNORED_CASES if c[0] in wanted]
    runs += [(run_together_case, (c,)) for c in TOGETHER_CASES if c[0] in wanted]
    runs += [(run_killed_case, (c,)) for c in KILLED_CASES if c[0] in wanted]
    runs += [(run_interrupt_case, (c, how)) for c in INTERRUPT_CASES if c[0] in wanted
             for how in SIGNALS if c[4].get("how", how[0]) == how[0]]
    if "frame_split" in wanted:
        runs += [(run_frame_split_case, (c,)) for c in FRAME_SPLIT_CASES]
    if "shown" in wanted:
        runs.append((run_shown_cases, ()))
    failures = []
    with tempfile.TemporaryDirectory(prefix="qvl_bench_test_") as shared:
        if "busy_shell" in wanted:
            runs += busy_shell_runs(shared)
        timed = [c for c in TIMED_CASES if c[0] in wanted]
        if timed:
            faults = build_faults(shared)
            runs += [(run_timed_case, (c, faults)) for c in timed]
        for number, (fn, case) in enumerate(runs, 1):
            with tempfile.TemporaryDirectory(prefix="qvl_bench_test_") as tmp:
                problem = fn(*case, tmp)
            if problem:
                failures.append("case %d, %s" % (number, problem))
    for f in failures:
        print("FAIL " + f)
    print("%d of %d cases passed" % (len(runs) - len(failures), len(runs)))
    return 1 if failures else 0


def run_frame_split_signal(frames, sig, status, tmp):
    """frame_split.py signalled while it waits for more of its profile (see
    FRAME_SPLIT_CASES), as a terminal's Ctrl-C signals its process group."""
    fifo = os.path.join(tmp, "cg.fifo")
    os.mkfifo(fifo)
    p = subprocess.Popen([sys.executable, os.path.join(BENCH, "frame_split.py"), fifo, frames], cwd=tmp,
                         env=clean_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         start_new_session=True, preexec_fn=default_signals)
    # The FIFO opens for writing once frame_split.py has opened it to read,
    # which it does after setting its signal handlers.
    import errno
    fd = None
    give_up = time.monotonic() + 120
    while fd is None and p.poll() is None and time.monotonic() < give_up:
        try:
            fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO:
                raise
            time.sleep(0.01)
    problems = []
    if fd is None:
        problems.append("did not open the profile")
    else:
        os.set_blocking(fd, True)
        os.write(fd, PROFILE.split("fn=(3)")[0].encode())
        os.killpg(p.pid, sig)
    out, err, hung = finish(p)
    if fd is not None:
        os.close(fd)
    line = "[frame_split] interrupted by %s\n" % signal.Signals(sig).name
    if hung:
        problems.append("still running after 120 s")
    elif p.returncode != status:
        problems.append("exit status %d, not %d" % (p.returncode, status))
    if err != line or out:
        problems.append("printed %r and on standard error %r, not %r alone" % (out[:200], err[:400], line))
    if problems:
        return "frame_split.py sent %s as it reads: %s" % (signal.Signals(sig).name, "; ".join(problems))
    return None


if __name__ == "__main__":
    sys.exit(main())
