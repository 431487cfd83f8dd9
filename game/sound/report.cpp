// The music driver's one diagnostic.
#include <cstdio>

#include "game/sound/routines.h"

namespace game {

namespace {
// A looping song would report every frame; a few lines say all there is.
constexpr u32 kRunawayReports = 8;
u32 g_runaway_reports = 0;
}  // namespace

void sound_report_runaway(u32 channel_word) {
  if (g_runaway_reports >= kRunawayReports) return;
  ++g_runaway_reports;
  std::fprintf(stderr,
               "[SND] music channel %u: 32 commands without a wait or an event, frame ended%s\n",
               channel_word & 0xFFFFu,
               g_runaway_reports == kRunawayReports ? " (further reports suppressed)" : "");
}

}  // namespace game
