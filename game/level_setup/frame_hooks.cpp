// The FrameHook routines that the VBlank handler runs through vblank_work.
#include "game/kit/gen.h"
#include "game/level_setup/frame_hooks.h"

namespace game {

using namespace gen;

namespace {
constexpr u32 kMusicTick = 0x00EA94;
constexpr u32 kSfxTick = 0x00325E;
}  // namespace

// The music and the effects advance by one frame; the title and ending
// screens install this hook alone, play runs it from its own hook.
void music_frame_hook() {
  GEN_CALL(0x00E862, 0x00E868, kMusicTick, nullptr, 20);
  GEN_CALL(0x00E868, 0x00E86E, kSfxTick, nullptr, 20);
  rts();
}

}  // namespace game
