// The game's sound driver: the effect sequencer on the PSG and the music
// driver on the FM chip, both written by the 68000 itself.
#pragma once

namespace game {

void sfx_init();         // $0031BC
void sfx_tick();         // $00325E
void sfx_channel_set();  // $0034BC
void sfx_play();         // $0035E0
void ym_port_write();    // $00EA40
void start_song();       // $00EA72
void music_tick();       // $00EA94
void music_init();       // $00EF7E

}  // namespace game
