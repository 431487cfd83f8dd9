// The command server: a single-client, line-oriented TCP server on the
// loopback address that lets a tool inspect and drive the running game. It
// has no thread of its own: the host polls it once per frame, before the
// frame's events, and it never waits. Requests are one JSON object per line;
// every reply is one JSON object per line.
#pragma once
#include <cstddef>

#include "diag/cmd_poll_result.h"
#include "runtime/common/types.h"

constexpr int kCmdDefaultPort = 4382;
constexpr int kCmdLineBufferSize = 8192;  // a line holds at most 8,190 characters
constexpr int kCmdWatchpoints = 8;
// Replies a client has not read yet; a client that lets more pile up is
// dropped rather than letting the runner's memory grow or a line be cut.
constexpr size_t kCmdOutputCap = size_t(16) << 20;

struct Watchpoint {
  u32 address;  // as parsed; the low 16 bits select the work-RAM byte
  u8 last_value;
  u8 active;
};

struct CommandServer {
  int listen_socket;  // -1 when not listening
  int client_socket;  // -1 without a client
  char line_buffer[kCmdLineBufferSize];
  s32 line_fill;
  bool paused;        // nothing sets it; continue clears it
  s32 run_frames_id;  // request waiting for its frames_run reply; -1 none
  Watchpoint watchpoints[kCmdWatchpoints];
  int port;  // the bound port (the kernel's choice when 0 was asked)
  // Output queue: whole lines only, flushed every poll.
  char* out_data;
  size_t out_length;
  size_t out_sent;
  size_t out_capacity;
  bool client_dropped;  // set when the client was dropped during this poll
};

extern CommandServer g_cmd_server;

// Starts listening on 127.0.0.1:port (0 lets the kernel choose; see
// cmd_server_port). On failure the server stays dead and says why.
void cmd_server_start(int port);
void cmd_server_poll(CommandPollResult* out);
int cmd_server_paused();
// After the extra frames of a run_frames request: count is the number that
// actually ran.
void cmd_reply_frames_run(int count);
// Answers what is still pending, sends what is queued (bounded wait), closes.
void cmd_server_stop();
int cmd_server_port();
// Back to the state before start, for tests.
void cmd_server_reset();

// Queues one line (the text plus a line feed) for the client. 0 when queued,
// -1 without a client or when the client had to be dropped.
int cmd_send_line(const char* text);
inline int cmd_send_raw(const char* text) { return cmd_send_line(text); }
void cmd_reply_ok(int id);
// message is escaped before it is sent.
void cmd_reply_error(int id, const char* message);
// ok: 1 done, 0 failed ("<cmd> failed"), 2 accepted and waiting (the reply
// carries "pending":true; see cmd_save_wait).
void cmd_reply_file(int id, const char* cmd, const char* path, int ok);
// A save_state request whose save waits for its point (number: the save's,
// runtime/engine/resume.h). Once the save is written or given up the client
// that asked is sent one unsolicited line, shaped like a watchpoint notice:
// {"save_state":{"id":<id>,"ok":true,"path":"<path>"}}, or with "ok":false
// and "error":"save_state failed". A client that goes away before that is
// sent nothing.
void cmd_save_wait(u32 number, int id, const char* path);

// Ends the connection of the current client (logged with the reason).
void cmd_drop_client(const char* reason);
