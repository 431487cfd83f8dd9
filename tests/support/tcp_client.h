// A plain TCP client for the command-server tests, on 127.0.0.1.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct TcpClient {
  int fd = -1;

  ~TcpClient();
  // Blocking connect; true when connected.
  bool connect_to(int port);
  // Sends all bytes (MSG_NOSIGNAL); false on error.
  bool send_all(const std::string& bytes);
  // Reads whatever is waiting without blocking; appends to pending. Returns
  // false once the peer closed the connection (or on an error).
  bool read_available();
  // Takes complete lines out of pending.
  std::vector<std::string> take_lines();
  // Calls pump (for instance one server poll) and reads, until n lines
  // arrived or max_rounds passed (1 ms apart). Returns the lines.
  std::vector<std::string> await_lines(size_t n, const std::function<void()>& pump,
                                       int max_rounds = 2000);
  // Sends the request {"id":id,<body>} and reads lines until one carries
  // "id":id (a watchpoint's lines may come first), max_rounds 1 ms apart
  // at most, for a server in another process. Returns that line, or "".
  std::string ask(int id, const std::string& body, int max_rounds = 20000);
  // True when the peer has closed the connection (after pumping).
  bool await_closed(const std::function<void()>& pump, int max_rounds = 2000);
  void close_now();
  // Closes with a reset (RST) instead of an orderly close.
  void reset_now();

  std::string pending;
  bool closed = false;
};

// A port on 127.0.0.1 that was free a moment ago.
int tcp_free_port();
