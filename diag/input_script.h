// Input scripts: a text file of directives, one per line, that drives the
// pads of up to six players frame by frame, moves and clicks the menu mouse,
// waits for and checks 68000 memory, writes memory, asks the host for saves,
// loads, dumps and screenshots, and ends the run with a status of its own.
// Loaded once at start-up and stepped by the host after each frame's ticks,
// on the main thread; a failed ASSERT ends the process with a crash report
// and status 3.
#pragma once
#include <cstddef>

#include "runtime/common/types.h"

constexpr int kScriptMaxDirectives = 4096;
constexpr int kScriptPathSize = 260;
constexpr int kScriptPlayers = 6;
// The longest line a script may have, line end not counted; a longer one
// is an error unless its first this many characters hold a '#'.
constexpr int kScriptLineChars = 255;
// The largest script file accepted, 1 MiB (1,048,576 bytes): 4,096 lines
// of 255 characters with LF line ends and no byte-order mark, to the byte.
// With CR LF line ends the same lines take 1,052,672 bytes and are refused;
// 4,096 directive lines with CR LF ends fit only when they hold at most
// 1,040,384 characters in all, 254 a line on average (3 fewer in all after
// a byte-order mark, and fewer still with comment or blank lines between).
constexpr long kScriptMaxBytes = 1024 * 1024;

enum ScriptKind : s32 {
  kScriptWait = 0,
  kScriptHold = 1,
  kScriptRelease = 2,
  kScriptPress = 3,
  kScriptAssertRam8 = 4,
  kScriptWaitRam8 = 5,
  kScriptAssertRam16 = 6,
  kScriptWaitRam16 = 7,
  kScriptWriteRam8 = 8,
  kScriptWriteRam16 = 9,
  kScriptWriteRam32 = 10,
  kScriptScreenshot = 11,
  kScriptMouse = 12,
  kScriptClick = 13,
  kScriptSaveState = 14,
  kScriptLoadState = 15,
  kScriptDumpRam = 16,
  kScriptDumpVram = 17,
  kScriptExit = 18,
};

struct ScriptDirective {
  s32 kind;
  u32 operand1;  // frames, player index, address, x, right-button flag or exit status
  u32 operand2;  // frames (PRESS), value, y
  u8 buttons;
  s32 source_line;  // the file's line, counted from 1
  char path[kScriptPathSize];
};

// A pending host request: a path, empty when none.
struct ScriptRequest {
  char path[kScriptPathSize];
};

struct InputScript {
  ScriptDirective directives[kScriptMaxDirectives];
  s32 count;
  s32 cursor;
  bool active;
  s32 current_player;  // parse-time player of HOLD, RELEASE and PRESS
  u64 resume_frame;    // steps of lower frame numbers run no directive
  u8 held[kScriptPlayers];
  u8 driven[kScriptPlayers];
  u64 release_frame[kScriptPlayers][8];  // 0: no PRESS timer
  bool exit_requested;
  u32 exit_code;
  ScriptRequest screenshot_request, load_request, ram_dump_request, vram_dump_request;
  // The SAVE_STATE directives of the step not taken yet, in the script's
  // order (indices into directives): every one is served, none replaces
  // another.
  s32 save_requests[kScriptMaxDirectives];
  s32 save_request_count;
  s32 save_request_next;
  s32 mouse_x, mouse_y;
  bool mouse_set;
  s32 left_click, right_click;
};

extern InputScript g_input_script;

// Resets the whole script and loads the file. 1 when loaded (the script is
// then active), 0 for a null path, a file that cannot be opened or read (with
// the reason), a bad line (a NUL byte or a carriage return inside it among
// them) or too many directives (naming the file and the line), each with
// its "input_script:" message. Every message and "[input_script]" line
// shows the script's text and paths with control bytes escaped.
int input_script_load(const char* path);

// Parses one line (modified in place, line end already removed) into the
// next directive. 1 when the line is accepted or empty, 0 with its message
// on an error. Without a file to name, the message for too many directives
// names only the line.
int input_script_parse_line(char* line, int line_number);

// 1 and the mask for a button name (any case), 0 for any other word.
int input_script_button(const char* name, u8* mask);

// Runs the script for the host's frame number. Accessors may be null: a
// missing peek reads 0, a missing poke skips the write.
void input_script_step(u32 frame, u8 (*peek8)(u32), u16 (*peek16)(u32), void (*poke8)(u32, u8),
                       void (*poke16)(u32, u16), void (*poke32)(u32, u32));

int input_script_active();
// Held buttons of a player (0-5); 0 when inactive or out of range.
u16 input_script_held(int player);
// Whether the script drives a player's port; 0 when inactive or out of range.
int input_script_drives_player(int player);
// 1 with the position of the last MOUSE while active, else 0 (nothing stored).
int input_script_mouse(int* x, int* y);
// Stores and clears the click latches; either pointer may be null.
void input_script_take_clicks(int* left, int* right);

// Each takes its pending request: false when none, else copies it into out
// when out is given (not null, cap not 0), empties it, returns true. An out
// that cannot hold the whole path (kScriptPathSize always does) gets ""
// and false, and the request stays: a cut path would name another file.
// Saves are taken one at a time, oldest first, until none is left; the other
// kinds keep one request each, a later one replacing an earlier one.
bool input_script_take_screenshot(char* out, std::size_t cap);
bool input_script_take_save(char* out, std::size_t cap);
bool input_script_take_load(char* out, std::size_t cap);
bool input_script_take_ram_dump(char* out, std::size_t cap);
bool input_script_take_vram_dump(char* out, std::size_t cap);

int input_script_exit_requested();
// The status EXIT gave: always 0..255, the script refuses any other value.
int input_script_exit_code();
