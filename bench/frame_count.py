"""The count of bench/frame_work: host instructions per frame of the
fixture game in play, split by share, with callgrind, for a build's runner
(and a reference build's), printed as a table. bench/frame_work and
bench/position_cost both count through it, in their own process. The
table's figures are rounded to a hundred instructions a frame; its ratios
are of the whole counts (frame_split.py --counts), not of those figures.
"""
import os
import re
import sys

import benchlib
from benchlib import ROOT, mode

SHARES = ("68000", "picture", "sound", "rewind", "other", "whole")


def count(bench, build, build_shown, frames, ref=None, ref_shown=None):
    """Counts and prints the shares of this build's runner (and the
    reference's), with bench's tag on its lines."""
    bench.need_valgrind()
    image = os.path.join(build, "tests", "fixture_game", "fixture_game.bin")
    bench.need(image)
    work = bench.workdir("qvl_frame_work")
    sides = ["ref", "new"] if ref else ["new"]
    for side in sides:
        folder = os.path.join(work, side)
        bench.mkdir(folder)
        bench.stage(folder, build if side == "new" else ref, image, frames)

    def run_name(interp, side):
        return "%s run of %s" % (mode(interp), "build %s" % build_shown if side == "new"
                                 else "reference build %s" % ref_shown)

    # All profiles at once (each is single-threaded); every one is waited
    # for before any failure is reported.
    runs = {}
    for side in sides:
        for interp in (0, 1):
            folder = os.path.join(work, side)
            runs[side, interp] = bench.spawn(
                folder, ["valgrind", "--tool=callgrind", "--callgrind-out-file=cg.%d" % interp, "./quarvel",
                         "--benchmark", str(frames), "--input-script", "play.txt", "game.bin"],
                os.path.join(folder, "out.%d" % interp), os.path.join(folder, "valgrind.%d.txt" % interp),
                env={"QUARVEL_FORCE_INTERP": str(interp)})
    status = {key: bench.wait(run) for key, run in runs.items()}
    # A failed run ends the script with one line and no figure: every figure
    # is worked out before the first is printed.
    digest = {}
    share = {}
    for side in sides:
        for interp in (0, 1):
            folder = os.path.join(work, side)
            what = run_name(interp, side) + " under callgrind"
            fields = bench.judge(what, status[side, interp], os.path.join(folder, "out.%d" % interp), frames)
            digest[side, interp] = fields["state_fnv1a64"]
            profile = os.path.join(folder, "cg.%d" % interp)
            if not os.path.isfile(profile) or os.path.getsize(profile) == 0:
                bench.fail("%s: callgrind wrote no profile" % what)
            split = os.path.join(folder, "split.%d" % interp)
            split_err = os.path.join(folder, "split_err.%d" % interp)
            done = bench.wait(bench.spawn(folder, [sys.executable, os.path.join(ROOT, "bench", "frame_split.py"),
                                                   "cg.%d" % interp, str(frames), "--counts"], split, split_err))
            if done != 0:
                # frame_split.py's one line shows outside text as shown() does.
                line = benchlib.first_line(split_err).decode("utf-8", "surrogateescape")
                bench.fail("%s: %s" % (what, line or "frame_split.py exited with status %d" % done))
            # "<share> <instructions of the run>" a line; 20 digits hold
            # any count callgrind makes (64 bits).
            lines = [line.split() for line in benchlib.each_line(split)]
            for k in SHARES:
                found = [w[1] for w in lines if len(w) == 2 and w[0] == k.encode()]
                if len(found) != 1 or not re.fullmatch(rb"[0-9]{1,20}", found[0]):
                    bench.fail("%s: no %s share in the profile's split" % (run_name(interp, side), k))
                share[side, interp, k] = int(found[0])
    # The two builds must play the same frames for their counts to compare.
    if ref:
        for interp in (0, 1):
            if digest["ref", interp] != digest["new", interp]:
                bench.fail("runs ended in different states: %s in %s, %s in %s"
                           % (run_name(interp, "new"), digest["new", interp], run_name(interp, "ref"),
                              digest["ref", interp]))

    def figure(side, interp, k):
        """Thousands of instructions a frame."""
        return share[side, interp, k] / frames / 1000

    def ratio(side, interp, k, by_side, by_interp, width, unit=""):
        """One share's count over another's, from the whole counts; "-"
        where the one divided by counted nothing."""
        by = share[by_side, by_interp, k]
        if by == 0:
            return "%*s" % (width + len(unit), "-")
        return "%*.2f%s" % (width, share[side, interp, k] / by, unit)

    report = "fixture game in play: host instructions per frame (thousands), callgrind, %d frames\n" % frames
    if not ref:
        report += "%-8s %12s %12s %19s\n" % ("share", "native", "interpreter", "ratio interp/native")
        for k in SHARES:
            report += "%-8s %12.1f %12.1f %s\n" % (k, figure("new", 0, k), figure("new", 1, k),
                                                  ratio("new", 1, k, "new", 0, 19))
    else:
        report += "%-8s %12s %12s %12s   %12s %12s %12s   %17s\n" % (
            "share", "ref native", "now native", "gain ref/now", "ref interp", "now interp", "gain ref/now",
            "interp/native now")
        for k in SHARES:
            report += "%-8s %12.1f %12.1f %s   %12.1f %12.1f %s   %s\n" % (
                k, figure("ref", 0, k), figure("new", 0, k), ratio("ref", 0, k, "new", 0, 11, "x"),
                figure("ref", 1, k), figure("new", 1, k), ratio("ref", 1, k, "new", 1, 11, "x"),
                ratio("new", 1, k, "new", 0, 17))
    bench.report(report)
