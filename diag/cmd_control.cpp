// Commands that change what the runner does: save and load states, take a
// screenshot, presentation switches, extra frames, the pad override and the
// work-RAM watchpoints.
#include <cstdio>
#include <cstring>

#include "diag/cmd_dispatch.h"
#include "diag/cmd_json.h"
#include "diag/cmd_server.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/resume.h"

namespace {

// Handles the commands that change what the runner does rather than only read it. The file
// commands share one helper that checks the name, calls a host hook from g_cmd_host_hooks and
// reports what it returned. run_frames and set_input only fill the line's CommandPollResult for
// the host to act on after dispatch returns. watch and unwatch edit the watchpoint slots in
// g_cmd_server. The handlers are found through kCmdControlCommands, which the dispatcher searches
// by name.
constexpr s32 kMaxRunFrames = 36000;

using FileFn = int (*)(const char* path);

// save_state, load_state and screenshot: a plain file name that the host
// places beside the executable.
void file_command(const CmdContext& c, const char* cmd, const char* fallback, FileFn fn) {
  // The fallback also goes through the plain-name check, and so does any given path, so
  // "path":"../x.bin" or "dir/x.bin" is refused before any hook runs.
  char path[kCmdPathSize];
  if (!cmd_get_path(c, fallback, path)) return;
  if (!cmd_bare_file_name(path)) {
    cmd_reply_error(c.id, "path must be a plain file name");
    return;
  }
  if (!fn) std::fprintf(stderr, "[cmd] %s is not available in this build\n", cmd);
  const int r = fn ? fn(path) : 0;
  // Only a save can wait (2): the reply says so, a notice tells the end.
  const bool waiting = r == 2 && std::strcmp(cmd, "save_state") == 0;
  // The last argument is 0 when the hook returned 0, 2 for a save that returned 2, and 1 for any
  // other result, so a load or screenshot that returns 2 is reported as 1.
  cmd_reply_file(c.id, cmd, path, waiting ? 2 : r != 0);
  // The waiting reply has already gone out by this point, so the save is handed to cmd_save_wait
  // only after the client has been told it is pending.
  if (waiting) cmd_save_wait(deferred_save_last(), c.id, path);
}

void cmd_save_state(const CmdContext& c) {
  file_command(c, "save_state", "tcp_save.bin", g_cmd_host_hooks.native_save);
}
void cmd_load_state(const CmdContext& c) {
  file_command(c, "load_state", "tcp_save.bin", g_cmd_host_hooks.native_load);
}
void cmd_screenshot(const CmdContext& c) {
  file_command(c, "screenshot", "tcp_screenshot.png", g_cmd_host_hooks.screenshot_write);
}

void cmd_video_configure(const CmdContext& c) {
  char mode[64];
  // An absent mode leaves the text empty, and absent dimensions read as 0; only the hook decides
  // whether that combination is valid.
  if (cmd_get_text(c, "mode", mode, sizeof(mode)) == JsonText::kTooLong) return;
  const s32 height = json_get_int(c.line, "window_height", 0);
  const s32 width = json_get_int(c.line, "window_width", 0);
  const auto set = g_cmd_host_hooks.widescreen_custom_mode_set;
  if (set && set(mode, width, height))
    cmd_reply_ok(c.id);
  else
    cmd_reply_error(c.id, "invalid custom video mode or window dimensions");
}

void cmd_ws_set(const CmdContext& c) {
  // A request without "on" switches the flag on. The reply reports whatever the hook returns, not
  // the value that was asked for.
  const s32 on = json_get_int(c.line, "on", 1);
  const auto set = g_cmd_host_hooks.widescreen_flag_set;
  if (!set) {
    cmd_reply_error(c.id, "widescreen switch not available");
    return;
  }
  char line[80];
  std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"ws_user_on\":%d}", c.id, set(on));
  cmd_send_line(line);
}

void cmd_run_frames(const CmdContext& c) {
  const s32 count = json_get_int(c.line, "count", 0);
  // With a count outside 1 to kMaxRunFrames, any run already pending keeps its slot and its id.
  if (count < 1 || count > kMaxRunFrames) {
    cmd_reply_error(c.id, "count must be 1-36000");
    return;
  }
  // Only one run happens per poll; an earlier request of the same poll is
  // told at once instead of waiting for an answer that never comes.
  if (g_cmd_server.run_frames_id >= 0)
    cmd_reply_error(g_cmd_server.run_frames_id, "superseded by a later run_frames");
  // No reply is sent here: the id is kept in run_frames_id so the answer can be sent after the
  // frames have run.
  c.result->run_frames = u32(count);
  g_cmd_server.run_frames_id = c.id;
}

void cmd_set_input(const CmdContext& c) {
  char keys[32];
  const JsonText given = cmd_get_text(c, "keys", keys, sizeof(keys));
  if (given == JsonText::kTooLong) return;
  // A string is either a release word or text for json_parse_hex_u32; any other JSON value is read
  // as an integer. In both cases only the low 8 bits are kept, so "keys":300 gives 300 & 0xFF =
  // 44.
  if (given == JsonText::kWhole) {
    if (std::strcmp(keys, "off") == 0 || std::strcmp(keys, "release") == 0) {
      c.result->release = 1;
    } else {
      c.result->set_input = 1;
      c.result->pad_mask = u16(json_parse_hex_u32(keys) & 0xFF);
    }
  } else {
    c.result->set_input = 1;
    c.result->pad_mask = u16(u32(json_get_int(c.line, "keys", 0)) & 0xFF);
  }
  cmd_reply_ok(c.id);
}

void cmd_watch(const CmdContext& c) {
  u32 addr;
  if (!cmd_get_addr(c, "addr", &addr)) return;
  // The first inactive slot is used. An address that is already watched is not looked up first, so
  // watching it again takes a second slot.
  for (int i = 0; i < kCmdWatchpoints; ++i) {
    Watchpoint& w = g_cmd_server.watchpoints[i];
    if (w.active) continue;
    w.address = addr;
    w.active = 1;
    // The baseline is the current byte at the low 16 bits of the address, so the first change is
    // measured from the moment the watch is set.
    w.last_value = g_work_ram.bytes[addr & 0xFFFF];
    char line[96];
    std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"slot\":%d,\"addr\":\"0x%04X\"}",
                  c.id, i, addr & 0xFFFF);
    cmd_send_line(line);
    return;
  }
  cmd_reply_error(c.id, "all 8 watchpoint slots full");
}

void cmd_unwatch(const CmdContext& c) {
  u32 addr;
  if (!cmd_get_addr(c, "addr", &addr)) return;
  // The full 32-bit address stored by watch is compared. Only the first active match is cleared,
  // so a duplicate watch needs a second unwatch.
  for (Watchpoint& w : g_cmd_server.watchpoints) {
    if (!w.active || w.address != addr) continue;
    w.active = 0;
    char line[96];
    std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"cleared\":\"0x%04X\"}", c.id,
                  addr & 0xFFFF);
    cmd_send_line(line);
    return;
  }
  cmd_reply_error(c.id, "watchpoint not found");
}

}  // namespace

const CmdEntry kCmdControlCommands[] = {
    {"save_state", cmd_save_state}, {"load_state", cmd_load_state},
    {"screenshot", cmd_screenshot}, {"video_configure", cmd_video_configure},
    {"ws_set", cmd_ws_set},         {"watch", cmd_watch},
    {"unwatch", cmd_unwatch},       {"run_frames", cmd_run_frames},
    {"set_input", cmd_set_input},
};
const int kCmdControlCount = int(sizeof(kCmdControlCommands) / sizeof(kCmdControlCommands[0]));
