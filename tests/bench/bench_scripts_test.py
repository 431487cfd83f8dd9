#!/usr/bin/env python3
"""The benchmark scripts of bench/ on stand-in builds.

A stand-in build is a directory laid out like a build whose host/quarvel
(and bench/bench_sound_fm) are small shell scripts: each prints a benchmark
line with a chosen state digest and figures, exits with a chosen status,
prints no line or crashes, as a case asks. A stand-in valgrind (and cmake,
for bench/position_cost) goes first on PATH: it runs the program, which
tells it its instruction count through a file, and writes that count the
way callgrind does. A script must print its figures when every run went
well, and when one failed, diverged or printed nothing, end with one line
on standard error naming it, a non-zero status and no figure.

  bench_scripts_test.py [script...]   (all scripts without one)
QVL_BENCH_DIR points the test at other copies of the scripts (a folder
laid out like bench/, with its parent as the project root).
"""
import os
import re
import shlex
import stat
import subprocess
import sys
import tempfile

BENCH = os.environ.get("QVL_BENCH_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")
BENCH = os.path.abspath(BENCH)

# The stand-in runner. A behaviour is "ok", "exit:<status>" (the benchmark
# line, then that status), "short" (a line of one frame less than asked),
# "noline" or "crash", chosen per mode (QUARVEL_FORCE_INTERP 0 or 1); a
# rollback probe run exits with its own status.
RUNNER = r"""#!/usr/bin/env bash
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
if [ -n "${QUARVEL_RB_PROBE:-}" ]; then
  echo "rb_probe: summary passes=4 divergences=0 asymmetric=0 period=97 depth=8" >&2
  exit @PROBE@
fi
[ -n "$wav" ] && printf 'RIFF stand-in %s\n' "$interp" >"$wav"
if [ "$hashes" = 1 ]; then
  for ((i = 0; i < frames; i++)); do echo "[FBHASH] frame=$i hash=$(( i * 7 + interp ))" >&2; done
fi
if [ -n "${QUARVEL_AUDIO_WRITEDUMP:-}" ]; then
  printf '1 0 28 F0\n2 0 28 00\n3 0 2B 80\n' >"$QUARVEL_AUDIO_WRITEDUMP"
fi
[ -n "${STANDIN_IR_FILE:-}" ] && echo $(( frames * ir )) >"$STANDIN_IR_FILE"
case "$act" in
  crash) kill -SEGV $$ ;;
  noline) exit 0 ;;
esac
done=$frames
[ "$act" = short ] && done=$(( frames - 1 ))
echo "QUARVELRECOMP_BENCHMARK {\"game\":\"fixture\",\"frames\":$done,\"seconds\":1.0,\"fps\":$fps,\"ms_per_frame\":1.0,\"cpu_seconds\":1.0,\"cpu_fps\":$fps,\"cpu_cycles\":1,\"cycles_per_frame\":1.0,\"state_fnv1a64\":\"@DIGEST@\",\"audio_state_fnv1a64\":\"00000000000000A0\",\"vdp_plane_impl\":\"x\",\"workload_scope\":\"uncapped-core\",\"requested_frames\":$frames,\"complete\":true}"
case "$act" in exit:*) exit "${act#exit:}" ;; esac
exit 0
"""

# The stand-in of bench_sound_fm --count <model> <stream> [frames].
SOUND_FM = r"""#!/usr/bin/env bash
[ "$1" = --count ] || exit 2
if [ "$2" = reference ]; then samples=@REF_SAMPLES@ cost=90; else samples=@MODEL_SAMPLES@ cost=15; fi
[ -n "${STANDIN_IR_FILE:-}" ] && echo $(( samples * 24 * cost )) >"$STANDIN_IR_FILE"
[ @STATUS@ = 0 ] || exit @STATUS@
echo "frames=60 writes=3 samples=$samples operator_samples=$(( samples * 24 ))"
"""

# The stand-in valgrind: runs the program after the options, gives it a file
# for its instruction count, and writes that count as a callgrind profile (in
# shares of 40, 30, 15, 10 and 5 percent) and as callgrind's "Collected" line.
# @PROFILE@ 0 writes neither, 2 a profile without costs and no line.
VALGRIND = r"""#!/usr/bin/env bash
out=""
while [ $# -gt 0 ] && [[ $1 == --* ]]; do
  case "$1" in --callgrind-out-file=*) out="${1#*=}" ;; esac
  shift
done
irf="$(mktemp)"
status=0
STANDIN_IR_FILE="$irf" "$@" || status=$?
ir="$(cat "$irf")"
rm -f "$irf"
if [ @PROFILE@ = 1 ] && [ -n "$ir" ]; then
  {
    echo "events: Ir"
    echo "fn=(1) game::standin_routine"; echo "0 $(( ir * 40 / 100 ))"
    echo "fn=(2) vdp_render_line"; echo "0 $(( ir * 30 / 100 ))"
    echo "fn=(3) ym2612_standin"; echo "0 $(( ir * 15 / 100 ))"
    echo "fn=(4) rewind_capture"; echo "0 $(( ir * 10 / 100 ))"
    echo "fn=(5) main"; echo "0 $(( ir * 5 / 100 ))"
  } >"$out"
  echo "==1== Collected : $ir" >&2
elif [ @PROFILE@ = 2 ]; then
  echo "events: Ir" >"$out"
fi
exit "$status"
"""

# The stand-in cmake: configuring makes build.ninja, building exits with
# @STATUS@ and, failing, says so on standard output as the build tool does.
CMAKE = r"""#!/usr/bin/env bash
if [ "$1" = --build ]; then
  [ @STATUS@ = 0 ] && exit 0
  echo "FAILED: host/quarvel"; echo "build stopped: subcommand failed."
  exit @STATUS@
fi
while [ $# -gt 0 ]; do [ "$1" = -B ] && { mkdir -p "$2"; touch "$2/build.ninja"; }; shift; done
"""

DIGEST = "0123456789ABCDEF"
OTHER_DIGEST = "FEDCBA9876543210"


def runner(digest=DIGEST, act=("ok", "ok"), fps=(3000.0, 1500.0), ir=(1000000, 2500000), probe=0):
    """A stand-in runner's settings: per mode (native, interpreter)."""
    return dict(digest=digest, act=act, fps=fps, ir=ir, probe=probe)


def write_exe(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def make_build(path, r, sound=None):
    text = RUNNER
    for key, value in (("@DIGEST@", r["digest"]), ("@ACT0@", r["act"][0]), ("@ACT1@", r["act"][1]),
                       ("@FPS0@", "%.3f" % r["fps"][0]), ("@FPS1@", "%.3f" % r["fps"][1]),
                       ("@IR0@", str(r["ir"][0])), ("@IR1@", str(r["ir"][1])),
                       ("@PROBE@", str(r["probe"]))):
        text = text.replace(key, value)
    write_exe(os.path.join(path, "host", "quarvel"), text)
    os.makedirs(os.path.join(path, "tests", "fixture_game"), exist_ok=True)
    with open(os.path.join(path, "tests", "fixture_game", "fixture_game.bin"), "wb") as f:
        f.write(bytes(range(256)) * 4)
    s = sound or {}
    write_exe(os.path.join(path, "bench", "bench_sound_fm"),
              SOUND_FM.replace("@REF_SAMPLES@", str(s.get("ref_samples", 1000)))
              .replace("@MODEL_SAMPLES@", str(s.get("model_samples", 1000)))
              .replace("@STATUS@", str(s.get("status", 0))))


# A success's lines, as the scripts print them.
def fw_rows(new, ref=None):
    """bench/frame_work's table for stand-in instruction counts a frame."""
    shares = [("68000", 40), ("picture", 30), ("sound", 15), ("rewind", 10), ("other", 5), ("whole", 100)]
    rows = []
    for k, pc in shares:
        n, i = new[0] * pc / 100 / 1000, new[1] * pc / 100 / 1000
        if ref is None:
            rows.append("%-8s %12.1f %12.1f %8.2f" % (k, n, i, i / n))
        else:
            rn, ri = ref[0] * pc / 100 / 1000, ref[1] * pc / 100 / 1000
            rows.append("%-8s %12.1f %12.1f %7.2fx   %12.1f %12.1f %7.2fx   %8.2f"
                        % (k, rn, n, rn / n, ri, i, ri / i, i / n))
    return rows


FW_HEAD_REF = ("%-8s %12s %12s %8s   %12s %12s %8s   %8s"
               % ("share", "ref native", "now native", "gain", "ref interp", "now interp", "gain",
                  "interp/native now"))

# Each case: script, arguments ({b} this build, {r} the reference or other
# build), the two stand-in builds, the cmake stand-in's build status, the
# valgrind stand-in's profile switch, and then either the lines a success
# prints (a line starting with "re:" is a pattern) or, for a failure, a piece
# of its one line on standard error.
FAIL = "fail"
CASES = [
    # bench/fixture_game_fps
    ("fixture_game_fps", "{b} 80 2", runner(), None, {}, [
        r"re:fixture game in play: 80 frames a run, best of 2, one core( \(taskset -c \d+\))?",
        "native                  3000.0 frames/s (CPU time)",
        "forced interpreter      1500.0 frames/s (CPU time)",
        "ratio                     2.00"]),
    ("fixture_game_fps", "{b} 80 2 {r}", runner(), runner(fps=(1500.0, 1000.0)), {}, [
        r"re:fixture game in play: 80 frames a run, best of 2, one core( \(taskset -c \d+\))?",
        "native                  3000.0 frames/s (CPU time)",
        "forced interpreter      1500.0 frames/s (CPU time)",
        "ratio                     2.00",
        "re:reference build .*:",
        "native                  1500.0 frames/s (CPU time)",
        "forced interpreter      1000.0 frames/s (CPU time)",
        "ratio                     1.50",
        "native speed-up           2.00x",
        "interpreter speed-up      1.50x"]),
    ("fixture_game_fps", "{b} 80 1 {r}", runner(), runner(digest=OTHER_DIGEST), {}, (FAIL, "different states")),
    ("fixture_game_fps", "{b} 80 1 {r}", runner(), runner(act=("exit:3", "exit:3")), {}, (FAIL, "status 3")),
    ("fixture_game_fps", "{b} 80 1", runner(act=("ok", "exit:4")), None, {}, (FAIL, "status 4")),
    ("fixture_game_fps", "{b} 80 1 {r}", runner(), runner(act=("noline", "noline")), {}, (FAIL, "no benchmark line")),
    ("fixture_game_fps", "{b} 80 1", runner(act=("ok", "crash")), None, {}, (FAIL, "status 139")),
    ("fixture_game_fps", "{b} 80 1", runner(act=("short", "ok")), None, {}, (FAIL, "not of 80 frames")),
    # bench/frame_work
    ("frame_work", "{b} 40", runner(), None, {},
     ["fixture game in play: host instructions per frame (thousands), callgrind, 40 frames",
      "%-8s %12s %12s %8s" % ("share", "native", "interpreter", "ratio")]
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
    # bench/picture_cost (every frame 320 x 224 = 71,680 pixels)
    ("picture_cost", "{b} '' 40", runner(ir=(358400, 358400)), None, {},
     ["picture: 5.00 host instructions per pixel"]),
    ("picture_cost", "{b} {r} 40", runner(ir=(358400, 358400)), runner(ir=(716800, 716800)), {},
     ["picture: 5.00 host instructions per pixel (other build 10.00, 2.00x)"]),
    ("picture_cost", "{b} {r} 40", runner(), runner(digest=OTHER_DIGEST), {}, (FAIL, "different states")),
    ("picture_cost", "{b} {r} 40", runner(), runner(act=("exit:3", "exit:3")), {}, (FAIL, "status 3")),
    ("picture_cost", "{b} '' 40", runner(act=("noline", "noline")), None, {}, (FAIL, "no benchmark line")),
    ("picture_cost", "{b} '' 40", runner(), None, {"profile": 0}, (FAIL, "counted no instructions")),
    # bench/sound_fm_cost
    ("sound_fm_cost", "{b} 40", runner(), None, {},
     ["%-6s %12s %12s %8s" % ("stream", "reference", "model", "ratio"),
      "busy           90.0         15.0    6.00x",
      "play           90.0         15.0    6.00x",
      "(host instructions per operator-sample; 3 sound writes in the play's 40 frames)"]),
    ("sound_fm_cost", "{b} 40", runner(), None, {"sound": {"model_samples": 999}},
     (FAIL, "different sample counts")),
    ("sound_fm_cost", "{b} 40", runner(act=("exit:3", "exit:3")), None, {}, (FAIL, "status 3")),
    ("sound_fm_cost", "{b} 40", runner(act=("noline", "noline")), None, {}, (FAIL, "no benchmark line")),
    ("sound_fm_cost", "{b} 40", runner(), None, {"sound": {"status": 5}}, (FAIL, "status 5")),
    ("sound_fm_cost", "{b} 40", runner(), None, {"profile": 0}, (FAIL, "counted no instructions")),
    # bench/same_output (the reference first)
    ("same_output", "{r} {b} 26", runner(), runner(), {},
     ["same  native: 26 frame hashes",
      "re:same  native: WAV capture \\(\\d+ bytes\\)",
      "same  native: state and audio digests after 26 frames (%s 00000000000000A0)" % DIGEST]
     + ["same  native: state and audio digests after %d frames (%s 00000000000000A0)" % (26 * k // 13 + 1, DIGEST)
        for k in (1, 3, 7, 11)]
     + ["same  native: rollback probe, 4 passes without divergence",
        "same  forced interpreter: 26 frame hashes",
        "re:same  forced interpreter: WAV capture \\(\\d+ bytes\\)",
        "same  forced interpreter: state and audio digests after 26 frames (%s 00000000000000A0)" % DIGEST]
     + ["same  forced interpreter: state and audio digests after %d frames (%s 00000000000000A0)"
        % (26 * k // 13 + 1, DIGEST) for k in (1, 3, 7, 11)]
     + ["same  forced interpreter: rollback probe, 4 passes without divergence",
        "all outputs the same"]),
    ("same_output", "{r} {b} 26", runner(), runner(digest=OTHER_DIGEST), {}, (FAIL, "DIFFERENT: native: digests")),
    # Both builds fail alike: still no comparison.
    ("same_output", "{r} {b} 26", runner(act=("ok", "exit:3")), runner(act=("ok", "exit:3")), {},
     (FAIL, "status 3")),
    ("same_output", "{r} {b} 26", runner(), runner(act=("noline", "noline")), {}, (FAIL, "no benchmark line")),
    ("same_output", "{r} {b} 26", runner(probe=6), runner(), {}, (FAIL, "status 6")),
    ("same_output", "{r} {b} 26", runner(act=("crash", "ok")), runner(), {}, (FAIL, "status 139")),
    # bench/position_cost (the reference is the unmarked build)
    ("position_cost", "{b} 40 {r}", runner(), runner(ir=(900000, 2500000)), {},
     ["re:reference: .* \\(QVL_NO_POSITION_MARKS\\); this build: .*",
      "fixture game in play: host instructions per frame (thousands), callgrind, 40 frames", FW_HEAD_REF]
     + fw_rows((1000000, 2500000), (900000, 2500000))),
    ("position_cost", "{b} 40 {r}", runner(), runner(), {"cmake": 1}, (FAIL, "building the unmarked runner")),
    ("position_cost", "{b} 40 {r}", runner(), runner(digest=OTHER_DIGEST), {}, (FAIL, "different states")),
]

# Lines a script may print before a failure: statements complete and true
# when printed, no figure of a failed run.
BEFORE_FAILURE = {"same_output": re.compile(r"same  "), "position_cost": re.compile(r"reference: ")}


def run_case(case, tmp):
    script, args, new, ref, opts, expect = case
    make_build(os.path.join(tmp, "build"), new, opts.get("sound"))
    if ref is not None:
        make_build(os.path.join(tmp, "ref"), ref, opts.get("sound"))
        open(os.path.join(tmp, "ref", "build.ninja"), "w").close()
    bindir = os.path.join(tmp, "bin")
    write_exe(os.path.join(bindir, "valgrind"), VALGRIND.replace("@PROFILE@", str(opts.get("profile", 1))))
    write_exe(os.path.join(bindir, "cmake"), CMAKE.replace("@STATUS@", str(opts.get("cmake", 0))))
    env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", ""))
    argv = args.format(b=os.path.join(tmp, "build"), r=os.path.join(tmp, "ref"))
    p = subprocess.run([os.path.join(BENCH, script)] + shlex.split(argv), env=env, cwd=tmp,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    out, err = p.stdout.splitlines(), p.stderr.splitlines()
    problems = []
    if isinstance(expect, tuple):
        if p.returncode == 0:
            problems.append("exit status 0 after a failed run")
        if len(err) != 1:
            problems.append("%d lines on standard error, not one" % len(err))
        elif expect[1] not in err[0]:
            problems.append("the line on standard error does not say %r" % expect[1])
        # A failed build's output is kept in a log the line names.
        log = re.search(r"\(output in (/\S+)\)", err[0]) if err else None
        if log:
            if not os.path.isfile(log.group(1)):
                problems.append("the log %s is missing" % log.group(1))
            else:
                os.remove(log.group(1))
        allowed = BEFORE_FAILURE.get(script)
        figures = [line for line in out if not (allowed and allowed.match(line))]
        if figures:
            problems.append("lines printed for a failed run: %r" % figures[:3])
    else:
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
    if problems:
        return "%s %s: %s\n    stdout: %r\n    stderr: %r" % (script, args, "; ".join(problems), out[:6], err[:4])
    return None


def main():
    wanted = sys.argv[1:] or sorted({c[0] for c in CASES})
    unknown = [w for w in wanted if w not in {c[0] for c in CASES}]
    if unknown:
        sys.exit("no cases for %s" % ", ".join(unknown))
    failures = []
    count = 0
    for number, case in enumerate(CASES, 1):
        if case[0] not in wanted:
            continue
        count += 1
        with tempfile.TemporaryDirectory(prefix="qvl_bench_test_") as tmp:
            problem = run_case(case, tmp)
        if problem:
            failures.append("case %d, %s" % (number, problem))
    for f in failures:
        print("FAIL " + f)
    print("%d of %d cases passed" % (count - len(failures), count))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
