// The register of the outputs a run was asked for: the files named on the
// command line or in the environment, what a script asks for, the battery
// RAM and a measurement's record.
//
// An output is recorded when the run is asked for it (at start for an option
// or a variable, at the directive for a script's write), not when it is
// first written. Each recorded output keeps its path, its open stream and a
// sticky loss; its writer says every failure in its own line when it
// happens. As the run ends, however it ends, run_outputs_finish closes every
// recorded output, says one line for each write that was never made, and
// derives the status: one that was lost fails the run with 3, with one
// closing line for each kind lost.
//
// What the keyboard, the slot menu or the command server asks for is not
// recorded (the player sees the line, the client gets its reply): such a
// writer keeps a RunOutput of its own (run_output_use) and the same stream
// calls work on it, counting nothing.
#pragma once
#include <cstddef>
#include <cstdio>

#include "runtime/common/types.h"

// When an output is written: at one moment (a screenshot, a save, the
// coverage file at the end), or from the start of the run until it ends (a
// log, a dump, a capture).
enum class OutputLife : u8 { kOnce, kGrows };

// One kind of output: the words of its lines.
struct OutputKind {
  const char* tag;   // its writer's tag, as in "[WAV] ..."
  const char* what;  // what it is in the closing line
  const char* how;   // how a lost one was lost
  OutputLife life;
};

// Every kind of output, one row each: its name, its tag, what it is and how
// a lost one was lost in its closing line ("[tag] <what> <how>; exit status
// 3"), and when it is written. A kind is its row: nothing else names it.
#define QVL_OUTPUT_KINDS(ROW)                                                                      \
  ROW(kOutputScriptSave, "input_script", "a save the script asked for", kNotWritten, kOnce)        \
  ROW(kOutputScriptRamDump, "input_script", "a RAM dump the script asked for", kNotWritten, kOnce) \
  ROW(kOutputScriptVramDump, "input_script", "a VRAM dump the script asked for", kNotWritten,      \
      kOnce)                                                                                       \
  ROW(kOutputScriptScreenshot, "input_script", "a screenshot the script asked for", kNotWritten,   \
      kOnce)                                                                                       \
  ROW(kOutputBatteryRam, "SRAM", "battery RAM", kNotSavedAtEnd, kOnce)                             \
  ROW(kOutputWav, "WAV", "the capture --wav asked for", kNotWhole, kGrows)                         \
  ROW(kOutputScreenshotAtExit, "SCREENSHOT",                                                       \
      "the screenshot QUARVEL_SCREENSHOT_AT_EXIT asked for", kNotWritten, kOnce)                   \
  ROW(kOutputExecCoverage, "EXECCOV", "the coverage file --exec-coverage-out asked for",           \
      kNotWhole, kOnce)                                                                            \
  ROW(kOutputFrameLog, "frame-log", "the frame log QUARVEL_FRAME_LOG asked for", kNotWhole,        \
      kGrows)                                                                                      \
  ROW(kOutputFramelogOption, "framelog", "the frame log --framelog asked for", kNotWhole, kGrows)  \
  ROW(kOutputYieldLog, "yield-log", "the yield log --yield-log asked for", kNotWhole, kGrows)      \
  ROW(kOutputPreResampleDump, "PREDRC", "the pre-resample dump QUARVEL_AUDIO_PREDRC asked for",    \
      kNotWhole, kGrows)                                                                           \
  ROW(kOutputPresentDump, "PRESENT-DUMP", "the present dump QUARVEL_PRESENT_DUMP asked for",       \
      kNotWritten, kOnce)                                                                          \
  ROW(kOutputWriteDump, "audio-queue", "the sound-write dump QUARVEL_AUDIO_WRITEDUMP asked for",   \
      kNotWhole, kGrows)                                                                           \
  ROW(kOutputAppliedDump, "MIXER", "the applied-write dump QUARVEL_AUDIO_APPLIEDDUMP asked for",   \
      kNotWhole, kGrows)                                                                           \
  ROW(kOutputMemWriteLog, "MEM-WRITE-LOG", "the memory-write log --mem-write-log asked for",       \
      kNotWhole, kGrows)                                                                           \
  ROW(kOutputBenchmarkRecord, "bench", "the record --benchmark asked for", kNotPrinted, kOnce)     \
  ROW(kOutputMeasureRecord, "bench", "the record --measure-runtime asked for", kNotPrinted, kOnce)

namespace output_words {
inline constexpr const char* kNotWritten = "was not written";
inline constexpr const char* kNotWhole = "was not written whole";
inline constexpr const char* kNotSavedAtEnd = "was not saved at the end of the run";
inline constexpr const char* kNotPrinted = "was not printed whole";
}  // namespace output_words

#define QVL_OUTPUT_KIND_ROW(name, tag, what, how, life) \
  inline constexpr OutputKind name{tag, what, output_words::how, OutputLife::life};
QVL_OUTPUT_KINDS(QVL_OUTPUT_KIND_ROW)
#undef QVL_OUTPUT_KIND_ROW

#define QVL_OUTPUT_KIND_ADDRESS(name, ...) &name,
// Every kind, in the order of the rows.
inline constexpr const OutputKind* kOutputKinds[] = {QVL_OUTPUT_KINDS(QVL_OUTPUT_KIND_ADDRESS)};
#undef QVL_OUTPUT_KIND_ADDRESS

// The longest path an output keeps (the system's PATH_MAX, its NUL included).
constexpr std::size_t kRunOutputPathBytes = 4096;

// One output asked for.
struct RunOutput {
  const OutputKind* kind;
  std::FILE* stream;  // the open file of one that grows
  // How the run's end finishes one whose end is more than closing its
  // file (a capture's header); null: the register closes stream.
  void (*finish)(RunOutput* out);
  u32 pending;                     // writes asked for and not yet made or given up
  bool lost;                       // a write of it was lost: said in its writer's line
  char unreached[160];             // why a write still pending as the run ends was never made
  char path[kRunOutputPathBytes];  // "" for one without a file of its own
};

// Records that the run was asked for an output of this kind at path and
// returns it, its write pending. path null: the kind's one output for
// every write of it (a script's saves), each ask one more write pending.
// A path that names the file of an output recorded before (the same name,
// or another name of the same file) is refused: one line naming both, and
// nullptr; so is one longer than kRunOutputPathBytes holds.
RunOutput* run_output_ask(const OutputKind& kind, const char* path);
// Sets up an output that is not recorded (asked for from the keyboard, the
// menu or the command server): its write pending, counting nothing.
void run_output_use(RunOutput* out, const OutputKind& kind, const char* path);
// Why a write of out still pending as the run ends was never made, for its
// line then (printf-style).
void run_output_unreached(RunOutput* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// A write of out was made (whole) or lost (its line said); one write fewer
// pending either way.
void run_output_done(RunOutput* out, bool whole);

// Opens out's file to grow (output_stream_open: append or emptied, failed
// and off for its failure line). A file that cannot be opened is lost.
std::FILE* run_output_open(RunOutput* out, bool append, const char* failed, const char* off);
// Brings what out's open file holds to it. A write the file did not take is
// said in one line, the file closed and the output lost; 1 while it stays
// open (or none is open).
int run_output_keep(RunOutput* out);
// Closes out's open file: its write is done, whole when the file holds
// everything written to it (else said in one line). 1 when whole.
int run_output_close(RunOutput* out);

// Finishes every recorded output: its finish is called, or its open file
// closed, and each write
// still pending is lost with one line, "[tag] <path> was not written: <why>".
// Returns code when it is not 0; else 3 when an output was lost, with one
// line for each kind lost, "[tag] <what> <how>; exit status 3", and 0 when
// none was.
int run_outputs_finish(int code);
// Whether a recorded output of this kind (any kind: null) has been lost.
bool run_outputs_lost(const OutputKind* kind = nullptr);
// Forgets every recorded output (a new run; tests).
void run_outputs_clear();
