// DRC bridge: carries the emulator's bursty 223,721 Hz mix to the audio
// device's steady pull. The producer pushes s16 frames into a float ring; the
// consumer pulls frames through a polyphase windowed-sinc interpolator whose
// step is the nominal rate ratio nudged by a slow depth controller. A dry ring
// is concealed by looping the last pitch period, and every change in output
// level goes through a short gain ramp.
//
// The bridge knows nothing of threads: the caller serialises rab_push,
// rab_reset and counter reads against rab_pull (the audio output does so with
// the device lock).
#pragma once
#include "runtime/common/types.h"

struct DrcBridgeConfig {
  s32 channels;          // 1 or 2, interleaved
  double in_rate;        // Hz of pushed frames
  double out_rate;       // Hz of pulled frames
  s32 taps;              // filter length, even, >= 4
  s32 phases;            // fractional positions in the table, >= 16
  double target_ms;      // depth the controller steers to
  double max_ms;         // depth the ring must be able to hold
  double gain;           // controller gain
  double max_adjust;     // clamp of the relative rate correction
  double smoothing;      // error filter constant
  double slew;           // slew limit of the correction (per-mille units of 1.2 %)
  double deadband_ms;    // depth error ignored around the target
  double preroll_ms;     // depth needed before output starts
  s32 conceal;           // 1: loop the last period instead of holding
  double min_period_ms;  // shortest concealment period searched
  double max_period_ms;  // longest concealment period searched
  double crossfade_ms;   // cross-fade at each concealment loop
};

struct DrcBridge {
  DrcBridgeConfig config;
  s32 half_taps;
  float* table;          // phases x taps, owned
  float* ring;           // capacity x channels, owned
  s64 capacity;          // frames
  u64 written;           // frames pushed since the last reset
  double read_pos;       // fractional position, same numbering as written
  double step;           // read_pos advance per output frame
  double err_smoothed;
  double integral;       // depth error integrated over played seconds
  double adjust;
  double out_gain;
  s32 started;
  double start_ms;
  // While the pre-roll fills: where a reader at the nominal rate would be,
  // and the summed lead of the written count over it, one sample per pull.
  // Their mean tells at which point of the push/pull sawtooth the start
  // falls.
  double preroll_reader;
  double preroll_lead_sum;
  s32 preroll_pulls;
  float last[2];
  s32 concealing;
  double loop_start;
  double period;
  double conceal_pos;
  u64 total_pushed;
  u64 underruns;
  u64 overflow_drops;
  u64 concealed_frames;
  u64 conceal_events;
};

// rab_init result codes.
enum : int {
  kRabOk = 0,
  kRabNullArgument = 1,
  kRabBadChannels = 2,
  kRabBadTaps = 3,
  kRabBadPhases = 4,
  kRabBadRate = 5,
  kRabNoTable = 6,
  kRabNoRing = 7,
};

// Clears the record (it may be uninitialised), validates the configuration,
// builds the filter table and allocates the ring. 0 or one of the codes above.
int rab_init(DrcBridge* bridge, const DrcBridgeConfig* config);
// Frees the table and the ring (the caller owns the record itself).
void rab_free(DrcBridge* bridge);
void rab_reset(DrcBridge* bridge);
void rab_push(DrcBridge* bridge, const s16* frames, int n);
// Always produces exactly n frames; never blocks.
void rab_pull(DrcBridge* bridge, s16* out, int n);
void rab_interpolate(const DrcBridge* bridge, double pos, float out[2]);
double rab_find_period(const DrcBridge* bridge, s64 anchor);
double rab_period_score(const DrcBridge* bridge, s64 anchor, int lag, int window, int stride);

// Frames queued (written - read_pos, never negative) and the same in ms of input.
double rab_depth_frames(const DrcBridge* bridge);
double rab_depth_ms(const DrcBridge* bridge);
