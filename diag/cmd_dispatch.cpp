/*
 * Turns one request line into a call to its handler, and holds the helpers that every handler uses
 * to read fields and send replies. cmd_dispatch clears the poll result, reads id and cmd, and then
 * tries the game spec's command extensions before the built-in groups, so an extension can take
 * over a built-in name. A name found in neither place gets an error. The field helpers send their
 * own error reply when they fail, so a handler that sees a failure simply returns. Host services
 * reach the commands only through g_cmd_host_hooks.
 */
#include "diag/cmd_dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/cmd_json.h"
#include "diag/cmd_server.h"
#include "game/spec.h"
#include "runtime/common/text_escape.h"

// Zero-initialized, so every hook is null until the host's installer fills it.
CmdHostHooks g_cmd_host_hooks = {};

bool cmd_bare_file_name(const char* name) {
  if (!name || !*name) return false;
  // Both separators are refused on every platform, so "a/b" and "a\b" both fail.
  if (std::strchr(name, '/') || std::strchr(name, '\\')) return false;
  // A name holding a byte that messages escape could not be typed back,
  // and a listing of the folder would print it raw.
  if (text_has_control(name)) return false;
  // "." and ".." name folders rather than files.
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

JsonText cmd_get_text(const CmdContext& c, const char* key, char* out, int size) {
  const JsonText t = json_get_string(c.line, key, out, size);
  if (t == JsonText::kTooLong) {
    char message[96];
    std::snprintf(message, sizeof(message), "%s too long (at most %d bytes)", key, size - 1);
    cmd_reply_error(c.id, message);
  }
  return t;
}

bool cmd_get_path(const CmdContext& c, const char* fallback, char* out) {
  const JsonText t = cmd_get_text(c, "path", out, kCmdPathSize);
  // Only an absent field falls back. "path":"" stays empty and is then refused by
  // cmd_bare_file_name.
  if (t == JsonText::kAbsent) std::snprintf(out, kCmdPathSize, "%s", fallback);
  return t != JsonText::kTooLong;
}

bool cmd_get_addr(const CmdContext& c, const char* key, u32* out) {
  char text[32];
  const JsonText t = cmd_get_text(c, key, text, sizeof(text));
  if (t == JsonText::kTooLong) return false;
  if (t == JsonText::kAbsent) {
    char message[64];
    std::snprintf(message, sizeof(message), "missing %s", key);
    cmd_reply_error(c.id, message);
    return false;
  }
  *out = json_parse_hex_u32(text);
  return true;
}

bool cmd_include_has(const char* list, const char* name) {
  // A null list, as vdp_state passes when no include was given, matches nothing.
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list;;) {
    const char* comma = std::strchr(p, ',');
    // The last token runs to the end of the string. For list "vram,cram" and name "cram", the
    // first token fails its compare, and the second has length 4 and matches.
    const size_t len = comma ? size_t(comma - p) : std::strlen(p);
    if (len == n && std::strncmp(p, name, n) == 0) return true;
    if (!comma) return false;
    p = comma + 1;
  }
}

void cmd_send_buffer(int id, JsonBuffer* b) {
  // A build that ran out of memory sends this fixed error, so the client still gets exactly one
  // reply for its id.
  if (b->failed || !b->data) {
    cmd_reply_error(id, "reply too large for the memory available");
    return;
  }
  cmd_send_line(b->data);
}

namespace {

void cmd_ping(const CmdContext& c) {
  char line[80];
  // The frame is the value the caller passed to cmd_dispatch, not one read from the scheduler
  // here.
  std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"frame\":%u}", c.id,
                unsigned(c.frame));
  cmd_send_line(line);
}

void cmd_pause(const CmdContext& c) {
  cmd_reply_error(
      c.id,
      "pause is disabled by policy; query the always-on rings (frame_timeseries / get_frame / "
      "rdb_*) for the window of interest. If the ring is too small, enlarge it.");
}

void cmd_continue(const CmdContext& c) {
  g_cmd_server.paused = false;
  cmd_reply_ok(c.id);
}

void cmd_quit(const CmdContext& c) {
  // The acknowledgement is sent before the flag is set; the host acts on quit only after dispatch
  // returns.
  cmd_reply_ok(c.id);
  c.result->quit = 1;
}

// Serves both fm_state and psg_state, which get the same error.
void cmd_chip_state(const CmdContext& c) {
  cmd_reply_error(c.id, "chip-state snapshot is dev/oracle-only (not on the own backend)");
}

void cmd_coverage_dump(const CmdContext& c) {
  cmd_reply_error(c.id, "coverage_dump only available in interpreter mode");
}

const CmdEntry kCmdBasicCommands[] = {
    {"pause", cmd_pause},
    {"continue", cmd_continue},
    {"ping", cmd_ping},
    {"fm_state", cmd_chip_state},
    {"psg_state", cmd_chip_state},
    {"coverage_dump", cmd_coverage_dump},
    {"quit", cmd_quit},
};

struct CmdGroup {
  const CmdEntry* entries;
  const int* count;
};
const int kCmdBasicCount = int(sizeof(kCmdBasicCommands) / sizeof(kCmdBasicCommands[0]));
// Groups are searched in this order and the first equal name wins, so a name repeated in a later
// group would never run.
const CmdGroup kGroups[] = {
    {kCmdBasicCommands, &kCmdBasicCount}, {kCmdInspectCommands, &kCmdInspectCount},
    {kCmdRingCommands, &kCmdRingCount},   {kCmdControlCommands, &kCmdControlCount},
    {kCmdAudioCommands, &kCmdAudioCount},
};

bool run_extension(const CmdContext& c, const char* name) {
  if (!g_spec || !g_spec->command_extensions) return false;
  for (u32 i = 0; i < g_spec->command_extension_count; ++i) {
    const CommandExtension& e = g_spec->command_extensions[i];
    // Entries with no name or no handler are skipped, and the first one whose name matches wins.
    if (!e.name || std::strcmp(e.name, name) != 0 || !e.handler) continue;
    char reply[4096];
    // The buffer is pre-terminated, so a handler that writes nothing leaves no line to send.
    reply[0] = '\0';
    e.handler(c.line, reply, sizeof(reply));
    // The last byte is forced to NUL in case the handler filled the whole buffer without a
    // terminator.
    reply[sizeof(reply) - 1] = '\0';
    if (reply[0]) cmd_send_line(reply);
    return true;
  }
  return false;
}

}  // namespace

void cmd_dispatch(CommandPollResult* out, const char* line, u32 frame) {
  // Clearing the result means flags such as quit, release or run_frames are set only by this
  // line's handler.
  std::memset(out, 0, sizeof(*out));
  // A request without an id is answered with id 0.
  const int id = json_get_int(line, "id", 0);
  const CmdContext c{id, line, frame, out};
  char name[64];
  const JsonText t = cmd_get_text(c, "cmd", name, sizeof(name));
  // cmd_get_text has already sent the too-long error, so nothing more is done.
  if (t == JsonText::kTooLong) return;
  if (t == JsonText::kAbsent) {
    cmd_reply_error(id, "missing cmd");
    return;
  }
  if (run_extension(c, name)) return;
  for (const CmdGroup& g : kGroups) {
    for (int i = 0; i < *g.count; ++i) {
      if (std::strcmp(g.entries[i].name, name) == 0) {
        g.entries[i].handler(c);
        return;
      }
    }
  }
  cmd_reply_error(id, "unknown command");
}
