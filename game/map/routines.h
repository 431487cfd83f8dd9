// The generated routines of the map streaming and object spawner: the block
// map expansion and the pieces of the spawner (one 68000 function cut at its
// branch targets, its cells handed on by one computed jump each).
#pragma once

namespace game {

void expand_block_area();          // $00B0AC
void spawn_map_objects();          // $00B158
void spawn_row_begin();            // $00B1E6
void spawn_cell_switch();          // $00B224
void spawn_platform1();            // $00B2E4
void spawn_platform2_dup_found();  // $00B3BC
void spawn_platform2_key_found();  // $00B3C0
void spawn_platform2_check_records(); // $00B3C6
void spawn_platform2_check_keys(); // $00B41E
void spawn_platform2_append();     // $00B456
void spawn_platform3();            // $00B4D4
void spawn_platform4();            // $00B638
void spawn_set0_skip();            // $00B79E
void spawn_set0_check();           // $00B7A2
void spawn_set0_append();          // $00B7E0
void spawn_set1_skip();            // $00B8AC
void spawn_set1_check();           // $00B8B0
void spawn_set1_append();          // $00B902
void spawn_set2_skip();            // $00BA08
void spawn_set2_check();           // $00BA0C
void spawn_set2_append();          // $00BA5E
void spawn_set3_skip();            // $00BB64
void spawn_set3_check();           // $00BB68
void spawn_set3_append();          // $00BBA6
void spawn_set4_skip();            // $00BCA0
void spawn_set4_check();           // $00BCA4
void spawn_set4_append();          // $00BCE2
void spawn_set5_skip();            // $00BDD8
void spawn_set5_check();           // $00BDDC
void spawn_set5_append();          // $00BE1A
void spawn_set6_skip();            // $00BF14
void spawn_set6_check();           // $00BF18
void spawn_set6_append();          // $00BF56
void spawn_set7_skip();            // $00C054
void spawn_set7_check();           // $00C058
void spawn_set7_append();          // $00C096
void spawn_set8_skip();            // $00C192
void spawn_set8_check();           // $00C196
void spawn_set8_append();          // $00C1D4
void spawn_set9_skip();            // $00C2CE
void spawn_set9_check();           // $00C2D2
void spawn_set9_append();          // $00C310
void spawn_next_cell();            // $00C406
void spawn_next_row();             // $00C416
void spawn_return();               // $00C428

}  // namespace game
