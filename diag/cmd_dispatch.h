// The command dispatcher and what the command handlers share. A handler
// sends exactly one reply line (run_frames answers later, after its frames)
// and reaches the host only through the line's CommandPollResult.
#pragma once
#include "diag/cmd_poll_result.h"
#include "runtime/common/types.h"

// Runs one request line (NUL-terminated, without its line feed); frame is
// the frame ring's last frame.
void cmd_dispatch(CommandPollResult* out, const char* line, u32 frame);

struct CmdContext {
  int id;
  const char* line;
  u32 frame;
  CommandPollResult* result;
};
using CmdHandler = void (*)(const CmdContext& c);

struct CmdEntry {
  const char* name;
  CmdHandler handler;
};

// Services of the host that commands use. The host's installer fills them;
// an empty entry makes its command answer with an error.
struct CmdHostHooks {
  int (*native_save)(const char* path);
  int (*native_load)(const char* path);
  int (*screenshot_write)(const char* path);
  int (*widescreen_flag_set)(int on);
  int (*widescreen_custom_mode_set)(const char* mode, int width, int height);
};
extern CmdHostHooks g_cmd_host_hooks;

// True for a plain file name: not empty, no directory separator, not "." or
// "..", and no control byte, DEL, C1 control or byte of no UTF-8 character.
// Names that come from a connection may only name files in the one folder
// their command writes to.
bool cmd_bare_file_name(const char* name);
// A string field of the request, whole (json_get_string). kWhole: out holds
// it; kAbsent: out is "". kTooLong: the error reply "<key> too long (at
// most <size - 1> bytes)" has been sent and out is "": the handler answers
// nothing more and does nothing.
enum class JsonText;
JsonText cmd_get_text(const CmdContext& c, const char* key, char* out, int size);
// The "path" field of a command that writes or reads one file, whole, into
// out (kCmdPathSize bytes), or fallback when the request has none. False
// after the reply "path too long (at most 255 bytes)".
constexpr int kCmdPathSize = 256;
bool cmd_get_path(const CmdContext& c, const char* fallback, char* out);
// Reads an address field (at most 31 characters) by the hex-address rule.
// False after the error reply: "missing <key>" when it is absent or not a
// string, or the one of cmd_get_text when it is too long.
bool cmd_get_addr(const CmdContext& c, const char* key, u32* out);
// True when name is one of the comma-separated tokens of list (whole,
// case-sensitive, untrimmed).
bool cmd_include_has(const char* list, const char* name);
// Sends a finished reply buffer, or the error "reply too large for memory"
// when building it failed.
struct JsonBuffer;
void cmd_send_buffer(int id, JsonBuffer* b);

// snd_dump's reply for its three files (chip ring, sound ring, Z80 RAM):
// names[i] as asked, why[i] nullptr when file i holds its whole dump, else
// the reason it does not. All three written: "ok":true and their names.
// Otherwise "ok":false, an "error" naming each file not written and why
// ("a, b and c not written: <why>" when they share one reason), and the
// names of those that were written.
void snd_dump_reply(JsonBuffer* b, int id, const char* const names[3], const char* const why[3]);

// Command groups, each in its own file.
extern const CmdEntry kCmdInspectCommands[];
extern const int kCmdInspectCount;
extern const CmdEntry kCmdRingCommands[];
extern const int kCmdRingCount;
extern const CmdEntry kCmdControlCommands[];
extern const int kCmdControlCount;
extern const CmdEntry kCmdAudioCommands[];
extern const int kCmdAudioCount;

// The "vdp" and "z80" members shared by the live-state commands and
// get_frame (each written with its leading name, without a comma).
struct VdpSnapshot;
struct Z80Snapshot;
void json_write_vdp(JsonBuffer* b, const VdpSnapshot* v, const char* include);
void json_write_z80(JsonBuffer* b, const Z80Snapshot* z, int include_ram);
