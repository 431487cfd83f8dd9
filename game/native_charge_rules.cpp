// What the native routines charge otherwise than the published 68000 times
// (see runtime/interp/native_cycles.h): the fixture image's free space after
// the game's code and data, the NOPs of read_three_button_pad, the
// generated routines whose versions reach a body in the free space, and the
// documented figures of load_tiles.
#include "runtime/interp/native_cycles.h"

namespace {

const u32 kLayoutCharging[] = {
    0x0053B0,  // player_act_and_draw
    0x00712A,  // update_enemies
    0x0081A8,  // player_map_collision
    0x0089B6,  // object_map_collision
    0x008CF8,  // player_pickup_check
    0x009470,  // enemy_hit_check
};

const NativeStatedCharge kStated[] = {
    // load_tiles' CPU path: the stated 106 cycles per tile are a DBF (10)
    // and eight MOVE.L (A0)+,(A1) at 12, where the 68000 takes 20 for each
    // move (170 per tile).
    {0x001E90, 0x2298, 12},
};

}  // namespace

const NativeChargeRules kNativeChargeRules = {
    0x0B4100,
    0x002B48,
    0x002B92,
    kLayoutCharging,
    sizeof(kLayoutCharging) / sizeof(kLayoutCharging[0]),
    kStated,
    sizeof(kStated) / sizeof(kStated[0]),
};
