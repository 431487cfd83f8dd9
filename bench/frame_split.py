#!/usr/bin/env python3
"""Splits a callgrind profile of the runner into the shares of a frame.

Reads a callgrind output file (made with --tool=callgrind, with the default
events or more, such as --cache-sim=yes --branch-sim=yes: the first event,
the instructions, is the one counted) and prints host instructions per frame
for each share:

  68000    generated routines and their kit, the interpreter core, the bus
           access layer and the memory map with its port handlers (VDP ports
           and DMA, pads, sound-write queue), the scheduler, fibers,
           interrupts and dispatch
  picture  line renderer, sprites, palette stage, compositing, frame hash
  sound    FM and PSG chips, Z80, applying the queued writes, resampling
  rewind   rewind ring and the state snapshots it takes
  other    the rest (start-up, the host loop, input scripts, ...)

A function's own instructions go to the share its name matches; library
helpers without a share of their own (memcpy, memset, ...) are split among
their callers in proportion to what each call cost.
  frame_split.py <callgrind.out> <frames> [-v: list what went to other]
                                          [--counts]
With --counts it prints, in place of the table and of -v's list, each
share's instructions over the whole run, "<share> <count>" a line (a
share's count rounded to a whole instruction, "whole" the profile's own
sum): bench/frame_count.py takes its figures and ratios from these.

The profile is taken whole or not at all: its functions' own costs must add
up to its totals: line, which callgrind writes at its end, so that a profile
cut short or altered is refused rather than split. The summary: line at its
top is the count of the whole run, which may be larger: with the cache
simulation on, callgrind counts there the instructions of the block that
ends the process, a block it writes no cost for as it never left it. Without
a totals: line the summary: must match. A line of more than 1,048,576
bytes (LINE_MOST), which no callgrind profile holds, is refused unread, as
is a profile too large for the memory the script may use. A refusal is one
line on standard error and status 1, with the profile's text shown escaped
(as the runner shows text from outside).

The signals that stop the bench scripts (benchlib.STOPPING: SIGINT,
SIGTERM, SIGHUP, SIGQUIT) end it with one line, "[frame_split] interrupted
by SIGINT", and status 128 + the signal's number (130, 143, 129, 131); one
that comes once the figures are worked out is not acted on: they are
printed whole. Figures it cannot write (standard output closed, or read by nobody
any more) end it with one line and status 1.
"""
import os
import signal
import sys

# Signals that come while benchlib is imported (it sets handlers of its own
# that only note them) wait until this script's handlers are set.
_BLOCKED = signal.pthread_sigmask(signal.SIG_BLOCK, signal.valid_signals())
# benchlib, beside this file, by a path set here (python3 -P and -I leave the
# script's folder off the import path); it puts scripts/, with the escaper,
# on the path.
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from benchlib import LINE_MOST, STOPPING, LongLine, lines_in, write_all  # noqa: E402
from shown import shown  # noqa: E402

import errno  # noqa: E402
import re  # noqa: E402
from collections import defaultdict  # noqa: E402

SHARES = [
    ("rewind", r"rewind_|snapshot_|digest_plan|_section_save|fiber_snapshot|rb_state|rb_probe|"
               r"machine_record_serialize"),
    ("picture", r"vdp_render|vdp_sprite_line|vdp_sprite_pass|vdp_detail::|batch_plane|batch_finish|"
                r"expand_avx2|composite_|palette_map|palette_stage|framebuffer_hash|frame_hash|"
                r"LayerBatch|LineSetup|sprite_line|render_line|scanline|direct_span"),
    # The FM model's internal functions all name one of its records in their
    # signatures (Ym2612, YmChannel, YmOperator, YmOutputStage).
    ("sound", r"ym2612|Ym2612|YmChannel|YmOperator|YmOutputStage|advance_phases|fm_|psg_|z80_|Z80|"
              r"apply_sound_writes|AppliedWrite|resampl|mixer|shadow_|boop_|write_op_reg|click_|"
              r"wav_|sound_applier|audio_chips"),
    ("68000", r"game::|gen::|fk::|vk::|m68k_|bus_|mem_p|spin_|budget_|sync_point|run_slice|"
              r"fiber_|qvl_fiber|scheduler|raise_interrupt|deliver_pending|run_vblank|run_handler|"
              r"call_with_frame|call_by_address|tail_call|computed_jump|dispatch|stack_guard|"
              r"watchdog|game_fiber|wait_for_vint|game_hblank|game_vblank|interp|decode|"
              r"execute|pad_read|io_read|timerb_|ym_write_model|ym_port_write|vdp_status|"
              r"vdp_data_|vdp_control|vdp_dma|vdp_hv|audio_queue_push|irq_ram|add_wait|"
              r"brief_index|differs|rect_multiply|push_word|floor_|native_at|run_frame|"
              r"unwind|charge|m68k|status_pass|status_wait|StatusWait|run_guarded|read_ports|"
              r"vdp_line_timing|vdp_interlace2|run_lines"),
]
COMPILED = [(name, re.compile(pat)) for name, pat in SHARES]
ORDER = ["68000", "picture", "sound", "rewind", "other"]
# Helpers whose cost belongs to whoever calls them.
SHARED = re.compile(r"memcpy|memmove|memset|memcmp|__libc|^0x[0-9a-f]+$")


def share_of(name):
    for share, pat in COMPILED:
        if pat.search(name):
            return share
    return None


# A cost's most digits (callgrind counts in 64 bits).
COST = re.compile(r"[0-9]{1,20}")


def interrupted(signum, frame):
    # Nothing to clean up, and a share half printed is worse than none:
    # the line, then out without flushing what is buffered.
    try:
        os.write(2, f"[frame_split] interrupted by {signal.Signals(signum).name}\n".encode())
    finally:
        os._exit(128 + signum)


def write_out(text):
    """The figures on standard output in one go, or one line and status 1
    where nobody can read them: no traceback, no figures lost unsaid."""
    try:
        if sys.stdout is None:
            # Python leaves it None when descriptor 1 was closed at start.
            raise OSError(errno.EBADF, os.strerror(errno.EBADF))
        write_all(sys.stdout.fileno(), text)
    except OSError as e:
        sys.exit(f"[frame_split] cannot write to standard output: {e.strerror}")


def main():
    # A signal ignored when this started (a job started in the background,
    # nohup) stays ignored, as a shell script's would; benchlib keeps it so.
    for sig in STOPPING:
        if signal.getsignal(sig) != signal.SIG_IGN:
            signal.signal(sig, interrupted)
    signal.pthread_sigmask(signal.SIG_SETMASK, _BLOCKED)
    if len(sys.argv) < 3:
        sys.exit("usage: frame_split.py <callgrind.out> <frames> [-v] [--counts]")
    path = sys.argv[1]
    # A failure is one line and status 1, and prints no share: a profile
    # without costs would otherwise come out as a frame of 0.0k everywhere.
    if not re.fullmatch(r"[1-9][0-9]{0,8}", sys.argv[2]):
        sys.exit(f"[frame_split] frames must be a whole number above 0, not '{shown(sys.argv[2])}'")
    frames = int(sys.argv[2])
    names = {}
    self_cost = defaultdict(int)
    calls = defaultdict(lambda: defaultdict(int))  # callee -> caller -> inclusive
    stated = []  # (line number, "summary" or "totals", the first event's whole cost)
    positions = 1
    fn = None
    cfn = None
    pending_call = False

    def resolve(text):
        m = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not m:
            return text
        if m.group(2) is not None:
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), text)

    # A malformed profile is one line naming where, not a traceback:
    # bench/frame_work passes the first line on.
    def bad(number, what):
        sys.exit(f"[frame_split] {shown(path)} line {number}: {what}")

    def cost_of(number, text):
        if not COST.fullmatch(text):
            bad(number, f"the cost '{shown(text[:40])}{'...' if len(text) > 40 else ''}' is not a whole number"
                        " (of at most 20 digits)")
        return int(text)

    def numbered(f):
        """The profile's lines and their numbers, each read whole only up to
        LINE_MOST bytes: a longer one is refused, not held."""
        number = 0
        try:
            for number, raw in enumerate(lines_in(f, path), 1):
                yield number, raw
        except LongLine:
            bad(number + 1, f"a line of more than {LINE_MOST} bytes")

    try:
        f = open(path, "rb")
    except OSError as e:
        sys.exit(f"[frame_split] cannot read {shown(path)}: {e.strerror}")
    with f:
        for number, raw in numbered(f):
            line = raw.decode("utf-8", "surrogateescape")
            if not line:
                continue
            c = line[0]
            if c in "0123456789+-*":
                if fn is None:
                    bad(number, "a cost before any fn= line")
                parts = re.split(r"[ \t]+", line.strip(" \t"))
                # The positions first (a line, or an address and a line), then
                # the costs of the events, the first of them the instructions.
                cost = cost_of(number, parts[positions]) if len(parts) > positions else 0
                if pending_call:
                    if cfn is None:
                        bad(number, "a call's cost before any cfn= line")
                    calls[cfn][fn] += cost
                    pending_call = False
                else:
                    self_cost[fn] += cost
                continue
            if pending_call:
                bad(number, "a calls= line without its cost line")
            if line.startswith("fn="):
                fn = resolve(line[3:])
                # A call names its callee after its caller's fn= line.
                cfn = None
            elif line.startswith("cfn="):
                cfn = resolve(line[4:])
            elif line.startswith("calls="):
                pending_call = True
            elif line.startswith("positions:"):
                positions = len(line.split()) - 1
                if positions < 1:
                    bad(number, "a positions: line that names no position")
            elif line.startswith("summary:") or line.startswith("totals:"):
                kind, _, rest = line.partition(":")
                parts = rest.split(None)
                if not parts:
                    bad(number, f"a {kind}: line without a cost")
                stated.append((number, kind, cost_of(number, parts[0])))
        if pending_call:
            bad(number, "the profile ends after a calls= line")

    whole = counted = sum(self_cost.values())
    if whole <= 0:
        sys.exit(f"[frame_split] {shown(path)} holds no costs")
    # The profile's own figures show a cut or an altered profile.
    if not stated:
        sys.exit(f"[frame_split] {shown(path)} has no summary: or totals: line: not a whole callgrind profile")
    has_totals = any(kind == "totals" for _, kind, _ in stated)
    for number, kind, value in stated:
        if value != whole and not (kind == "summary" and has_totals and value > whole):
            bad(number, f"its {kind}: is {value}, but the functions' costs add up to {whole}: "
                        "not a whole profile (cut short or altered)")

    totals = defaultdict(float)
    unplaced = defaultdict(float)

    def attribute(func, cost, depth=0):
        share = share_of(func)
        if share is None and SHARED.search(func) and depth < 4 and calls.get(func):
            callers = calls[func]
            whole = sum(callers.values())
            if whole > 0:
                for caller, inc in callers.items():
                    attribute(caller, cost * inc / whole, depth + 1)
                return
        totals[share or "other"] += cost
        if share is None:
            unplaced[func] += cost

    for func, cost in self_cost.items():
        attribute(func, cost)
    whole = sum(totals.values())
    if whole <= 0:
        sys.exit(f"[frame_split] {shown(path)} holds no costs")
    # The figures are made: printed whole rather than cut short by a late
    # signal.
    for sig in STOPPING:
        signal.signal(sig, signal.SIG_IGN)
    if "--counts" in sys.argv[3:]:
        report = [f"{share} {round(totals[share])}" for share in ORDER] + [f"whole {counted}"]
    else:
        report = [f"{share:8} {totals[share] / frames / 1000:10.1f}k host instructions a frame" for share in ORDER]
        report.append(f"{'whole':8} {whole / frames / 1000:10.1f}k")
        if "-v" in sys.argv[3:]:
            for func, cost in sorted(unplaced.items(), key=lambda x: -x[1])[:25]:
                report.append(f"  other {cost / frames / 1000:8.2f}k  {shown(func[:110])}")
    write_out("\n".join(report) + "\n")


if __name__ == "__main__":
    try:
        main()
    except MemoryError:
        sys.exit("[frame_split] ran out of memory")
