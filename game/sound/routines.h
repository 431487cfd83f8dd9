// The game's sound driver: the effect sequencer on the PSG and the music
// driver on the FM chip, both written by the 68000 itself.
#pragma once
#include "runtime/common/types.h"

namespace game {

void sfx_init();         // $0031BC
void sfx_tick();         // $00325E
void sfx_channel_set();  // $0034BC
void sfx_play();         // $0035E0
void ym_port_write();    // $00EA40
void start_song();       // $00EA72
void music_tick();       // $00EA94
void music_init();       // $00EF7E

// music_tick ends a channel's frame after 32 commands that reach neither a
// wait nor an event (song data that loops on itself would otherwise hold
// the VBlank handler for ever); this reports it, one line each time, up to
// a limit per run.
void sound_report_runaway(u32 channel_word);

}  // namespace game
