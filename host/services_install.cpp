#include "host/services_install.h"

#include "host/present.h"
#include "host/services.h"
#include "persist/dumps.h"
#include "persist/native_save.h"
#include "persist/png_writer.h"
#include "persist/state_digest.h"

namespace {

// The per-tick digest of QUARVEL_RB_DIGEST_EVERY is computed for its cost
// only; nothing reads the record.
StateDigest g_tick_digest;
void tick_digest() { rb_state_digest(&g_tick_digest); }

u64 machine_digest_parts(StateDigestParts* out) {
  MachineStateDigest m;
  const u64 folded = machine_state_digest(&m);
  if (out) {
    const u64 parts[10] = {m.cpu, m.timing, m.work_ram, m.z80_registers, m.z80_ram,
                           m.bus, m.vdp,    m.fm,       m.psg,           m.audio_queue};
    for (int i = 0; i < 10; ++i) out->part[i] = parts[i];
  }
  return folded;
}

// Screenshots show the raw framebuffer of the last rendered frame, before
// the present-time colour model.
void last_frame(ScreenshotFrame* out) {
  *out = {g_present.raw_fb, g_present.frame_w, g_present.frame_h, g_present.fb_stride};
}

}  // namespace

void install_host_services() {
  HostServices& s = g_host_services;
  // State snapshots and persistence.
  s.native_save = native_save;
  s.native_load = native_load;
  s.screenshot_write = screenshot_write;
  screenshot_set_source(last_frame);
  s.ram_dump_write = ram_dump_write;
  s.vram_dump_write = vram_dump_write;
  s.png_write = png_write;
  s.rb_state_digest = tick_digest;
  s.machine_state_digest = machine_digest_parts;
  // Diagnostics and automation.
}
