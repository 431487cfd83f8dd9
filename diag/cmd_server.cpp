#include "diag/cmd_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/cmd_dispatch.h"
#include "diag/cmd_json.h"
#include "diag/frame_ring.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/resume.h"
#include "runtime/interp/evidence.h"

CommandServer g_cmd_server = {-1, -1, {}, 0, false, -1, {}, 0, nullptr, 0, 0, 0, false};

namespace {

CommandServer& S = g_cmd_server;

void close_fd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Sends queued bytes until the socket would block. A send error other than
// would-block drops the client; MSG_NOSIGNAL keeps a closed peer from raising
// SIGPIPE, which would end the runner before it flushes the battery RAM.
void flush_output() {
  while (S.client_socket >= 0 && S.out_sent < S.out_length) {
    const ssize_t n = send(S.client_socket, S.out_data + S.out_sent, S.out_length - S.out_sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      S.out_sent += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    cmd_drop_client("send failed");
    return;
  }
  if (S.out_sent == S.out_length) S.out_sent = S.out_length = 0;
}

// Room for n more queued bytes; 1 when there is.
int output_reserve(size_t n) {
  if (S.out_sent > 0 && S.out_length + n > S.out_capacity) {
    std::memmove(S.out_data, S.out_data + S.out_sent, S.out_length - S.out_sent);
    S.out_length -= S.out_sent;
    S.out_sent = 0;
  }
  const size_t need = S.out_length + n;
  if (need <= S.out_capacity) return 1;
  size_t cap = S.out_capacity ? S.out_capacity : 65536;
  while (cap < need) cap *= 2;
  char* grown = static_cast<char*>(std::realloc(S.out_data, cap));
  if (!grown) return 0;
  S.out_data = grown;
  S.out_capacity = cap;
  return 1;
}

// A request line must be a JSON object: anything else (an HTTP request line
// or header sent by a browser, stray text) ends the connection.
bool looks_like_object(const char* line, size_t len) {
  size_t a = 0;
  while (a < len && (line[a] == ' ' || line[a] == '\t')) ++a;
  size_t b = len;
  while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t' || line[b - 1] == '\r')) --b;
  return b - a >= 2 && line[a] == '{' && line[b - 1] == '}';
}

void fold(CommandPollResult* p, const CommandPollResult& l) {
  if (l.quit) p->quit = 1;
  if (l.run_frames > 0) p->run_frames = l.run_frames;
  if (l.set_input) {
    p->set_input = 1;
    p->pad_mask = l.pad_mask;
  }
  if (l.release) p->release = 1;
}

void check_watchpoints() {
  for (int i = 0; i < kCmdWatchpoints && S.client_socket >= 0; ++i) {
    Watchpoint& w = S.watchpoints[i];
    if (!w.active) continue;
    const u8 v = g_work_ram.bytes[w.address & 0xFFFF];
    if (v == w.last_value) continue;
    char line[128];
    std::snprintf(line, sizeof(line),
                  "{\"watchpoint\":{\"addr\":\"0x%04X\",\"old\":%u,\"new\":%u,\"frame\":%u}}",
                  unsigned(w.address & 0xFFFF), unsigned(w.last_value), unsigned(v),
                  unsigned(g_frame_ring.last_frame));
    w.last_value = v;
    cmd_send_line(line);
  }
}

// Serves every complete line in the buffer, in order.
void serve_lines(CommandPollResult* out) {
  for (;;) {
    if (S.client_socket < 0) return;
    char* buf = S.line_buffer;
    char* lf = static_cast<char*>(std::memchr(buf, '\n', size_t(S.line_fill)));
    if (!lf) break;
    const size_t len = size_t(lf - buf);
    if (std::memchr(buf, '\0', len)) {
      cmd_drop_client("NUL byte in a request");
      return;
    }
    *lf = '\0';
    if (len > 0) {
      if (!looks_like_object(buf, len)) {
        cmd_drop_client("request is not a JSON object");
        return;
      }
      CommandPollResult line_result;
      cmd_dispatch(&line_result, buf, g_frame_ring.last_frame);
      fold(out, line_result);
    }
    // The dispatched handler may have dropped the client (and with it the
    // buffer); only then is there nothing left to move.
    if (S.client_socket < 0) return;
    const size_t rest = size_t(S.line_fill) - len - 1;
    std::memmove(buf, lf + 1, rest);
    S.line_fill = s32(rest);
    buf[rest] = '\0';
  }
  if (std::memchr(S.line_buffer, '\0', size_t(S.line_fill))) {
    cmd_drop_client("NUL byte in a request");
  } else if (S.line_fill >= kCmdLineBufferSize - 1) {
    cmd_drop_client("request line longer than 8190 characters");
  }
}

}  // namespace

namespace {

// The save_state requests of the current client whose saves wait.
struct WaitingSaveReply {
  u32 number;
  int id;
  char path[256];
};
WaitingSaveReply* g_save_waits = nullptr;
size_t g_save_wait_count = 0;
size_t g_save_wait_capacity = 0;

void save_waits_forget() { g_save_wait_count = 0; }

void save_wait_ended(u32 number, int written) {
  for (size_t k = 0; k < g_save_wait_count; ++k) {
    const WaitingSaveReply w = g_save_waits[k];
    if (w.number != number) continue;
    std::memmove(&g_save_waits[k], &g_save_waits[k + 1], (g_save_wait_count - k - 1) * sizeof w);
    --g_save_wait_count;
    char escaped[512];
    json_escape(escaped, sizeof(escaped), w.path);
    char line[640];
    if (written)
      std::snprintf(line, sizeof(line), "{\"save_state\":{\"id\":%d,\"ok\":true,\"path\":\"%s\"}}", w.id,
                    escaped);
    else
      std::snprintf(line, sizeof(line),
                    "{\"save_state\":{\"id\":%d,\"ok\":false,\"path\":\"%s\",\"error\":\"save_state "
                    "failed\"}}",
                    w.id, escaped);
    cmd_send_line(line);
    return;
  }
}

}  // namespace

void cmd_drop_client(const char* reason) {
  if (S.client_socket < 0) return;
  std::fprintf(stderr, "[cmd] Client dropped: %s\n", reason);
  // Whole replies already queued still go out (one try, no waiting). Then
  // the connection ends with a FIN, and unread request bytes are discarded
  // first so that closing does not turn into a reset that would also throw
  // away what the client has not read yet.
  if (S.out_sent < S.out_length)
    send(S.client_socket, S.out_data + S.out_sent, S.out_length - S.out_sent,
         MSG_NOSIGNAL | MSG_DONTWAIT);
  shutdown(S.client_socket, SHUT_WR);
  char sink[4096];
  for (int i = 0; i < 256 && recv(S.client_socket, sink, sizeof(sink), MSG_DONTWAIT) > 0; ++i) {
  }
  close_fd(&S.client_socket);
  S.line_fill = 0;
  S.line_buffer[0] = '\0';
  S.out_length = S.out_sent = 0;
  S.client_dropped = true;
  save_waits_forget();
}

void cmd_server_start(int port) {
  S.listen_socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (S.listen_socket < 0) {
    std::fprintf(stderr, "[cmd] Failed to create socket\n");
    return;
  }
  const int one = 1;
  setsockopt(S.listen_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(u16(port));
  if (bind(S.listen_socket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(S.listen_socket, 1) != 0) {
    std::fprintf(stderr, "[cmd] Failed to bind port %d\n", port);
    close_fd(&S.listen_socket);
    return;
  }
  socklen_t alen = sizeof(addr);
  S.port = getsockname(S.listen_socket, reinterpret_cast<sockaddr*>(&addr), &alen) == 0
               ? int(ntohs(addr.sin_port))
               : port;
  std::memset(S.watchpoints, 0, sizeof(S.watchpoints));
  output_reserve(65536);
  std::fprintf(stderr, "[cmd] Listening on 127.0.0.1:%d\n", S.port);
}

int cmd_server_port() { return S.listen_socket >= 0 ? S.port : 0; }

void cmd_server_poll(CommandPollResult* out) {
  std::memset(out, 0, sizeof(*out));
  if (S.listen_socket < 0) return;
  S.client_dropped = false;
  flush_output();
  if (S.client_socket < 0) {
    const int c = accept4(S.listen_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) return;
    S.client_socket = c;
    // Replies are whole lines written at once; waiting to merge them with
    // later ones only delays a request-and-answer client.
    const int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    S.line_fill = 0;
    S.line_buffer[0] = '\0';
    S.out_length = S.out_sent = 0;
    std::fprintf(stderr, "[cmd] Client connected\n");
  }
  check_watchpoints();
  const int room = kCmdLineBufferSize - 1 - S.line_fill;
  if (S.client_socket >= 0 && room > 0) {
    const ssize_t n =
        recv(S.client_socket, S.line_buffer + S.line_fill, size_t(room), MSG_DONTWAIT);
    if (n > 0) {
      S.line_fill += s32(n);
      S.line_buffer[S.line_fill] = '\0';
    } else if (n == 0) {
      // A client that only shut its sending side still gets what is queued.
      flush_output();
      std::fprintf(stderr, "[cmd] Client disconnected\n");
      close_fd(&S.client_socket);
      save_waits_forget();
      S.line_fill = 0;
      S.out_length = S.out_sent = 0;
      return;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      char reason[96];
      std::snprintf(reason, sizeof(reason), "receive failed (%s)", std::strerror(errno));
      cmd_drop_client(reason);
      return;
    }
  }
  serve_lines(out);
  flush_output();
}

int cmd_server_paused() { return S.paused ? 1 : 0; }

void cmd_reply_frames_run(int count) {
  if (S.run_frames_id < 0) return;
  char line[96];
  std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"frames_run\":%d}",
                int(S.run_frames_id), count);
  S.run_frames_id = -1;
  cmd_send_line(line);
  flush_output();
}

void cmd_server_stop() {
  // A run_frames that never ran (quit in the same poll, or the run ended)
  // still gets its answer.
  if (S.run_frames_id >= 0) {
    const int id = S.run_frames_id;
    S.run_frames_id = -1;
    cmd_reply_error(id, "the run ended before the requested frames ran");
  }
  // Give queued replies (the quit answer above all) a bounded chance to leave.
  for (int waited = 0; S.client_socket >= 0 && S.out_sent < S.out_length && waited < 1000;
       waited += 10) {
    pollfd p{S.client_socket, POLLOUT, 0};
    poll(&p, 1, 10);
    flush_output();
  }
  close_fd(&S.client_socket);
  close_fd(&S.listen_socket);
  save_waits_forget();
  deferred_save_unlisten(save_wait_ended);
  std::free(S.out_data);
  S.out_data = nullptr;
  S.out_length = S.out_sent = S.out_capacity = 0;
  const int n = evidence_flush_count();
  if (n > 0)
    std::fprintf(
        stderr,
        "[cmd] %d unique dispatch misses (this build, all sessions) in dispatch_misses.toml\n", n);
  std::fprintf(stderr, "[cmd] Shutdown\n");
}

void cmd_server_reset() {
  close_fd(&S.client_socket);
  close_fd(&S.listen_socket);
  save_waits_forget();
  deferred_save_unlisten(save_wait_ended);
  std::free(S.out_data);
  S = CommandServer{-1, -1, {}, 0, false, -1, {}, 0, nullptr, 0, 0, 0, false};
}

int cmd_send_line(const char* text) {
  if (S.client_socket < 0) return -1;
  const size_t n = std::strlen(text);
  if (S.out_length - S.out_sent + n + 1 > kCmdOutputCap) {
    cmd_drop_client("it does not read its replies");
    return -1;
  }
  if (!output_reserve(n + 1)) {
    // Never half a line: without room the client cannot be served in order.
    cmd_drop_client("out of memory for its replies");
    return -1;
  }
  std::memcpy(S.out_data + S.out_length, text, n);
  S.out_data[S.out_length + n] = '\n';
  S.out_length += n + 1;
  return 0;
}

void cmd_reply_ok(int id) {
  char line[48];
  std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true}", id);
  cmd_send_line(line);
}

void cmd_reply_error(int id, const char* message) {
  char escaped[1024];
  json_escape(escaped, sizeof(escaped), message);
  char line[1100];
  std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":false,\"error\":\"%s\"}", id, escaped);
  cmd_send_line(line);
}

void cmd_reply_file(int id, const char* cmd, const char* path, int ok) {
  if (!ok) {
    char message[96];
    std::snprintf(message, sizeof(message), "%s failed", cmd);
    cmd_reply_error(id, message);
    return;
  }
  char escaped[512];
  json_escape(escaped, sizeof(escaped), path);
  char line[660];
  std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"cmd\":\"%s\",\"path\":\"%s\"%s}",
                id, cmd, escaped, ok == 2 ? ",\"pending\":true" : "");
  cmd_send_line(line);
}


void cmd_save_wait(u32 number, int id, const char* path) {
  if (S.client_socket < 0) return;
  if (g_save_wait_count == g_save_wait_capacity) {
    const size_t cap = g_save_wait_capacity ? g_save_wait_capacity * 2 : 16;
    auto* grown = static_cast<WaitingSaveReply*>(std::realloc(g_save_waits, cap * sizeof(WaitingSaveReply)));
    if (!grown) {
      // Never an answer that cannot come: without room the client is told
      // nothing more in order, so it is let go.
      cmd_drop_client("out of memory for its waiting saves");
      return;
    }
    g_save_waits = grown;
    g_save_wait_capacity = cap;
  }
  WaitingSaveReply& w = g_save_waits[g_save_wait_count++];
  w.number = number;
  w.id = id;
  std::snprintf(w.path, sizeof w.path, "%s", path);
  deferred_save_listen(save_wait_ended);
}
