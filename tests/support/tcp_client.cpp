#include "tests/support/tcp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TcpClient::~TcpClient() { close_now(); }

bool TcpClient::connect_to(int port) {
  // Any earlier socket is closed first; closed and pending are reset only once the connection
  // succeeds.
  close_now();
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(u_short(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close_now();
    return false;
  }
  closed = false;
  pending.clear();
  return true;
}

bool TcpClient::send_all(const std::string& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE; a short send
    // loops for the rest.
    const ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += size_t(n);
  }
  return true;
}

bool TcpClient::read_available() {
  if (fd < 0 || closed) return false;
  char buf[65536];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n > 0) {
      pending.append(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // Here n is 0 (the peer closed) or an error other than EINTR or EAGAIN.
    closed = true;
    return false;
  }
}

std::vector<std::string> TcpClient::take_lines() {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t lf; (lf = pending.find('\n', start)) != std::string::npos; start = lf + 1)
    out.push_back(pending.substr(start, lf - start));
  // A trailing partial line stays: pending "a\nb\nc" gives a and b and keeps "c".
  pending.erase(0, start);
  return out;
}

std::vector<std::string> TcpClient::await_lines(size_t n, const std::function<void()>& pump,
                                                int max_rounds) {
  std::vector<std::string> lines;
  for (int r = 0; r < max_rounds && lines.size() < n; ++r) {
    if (pump) pump();
    read_available();
    for (auto& l : take_lines()) lines.push_back(std::move(l));
    // All whole lines of a round are kept, so more than n may be returned.
    if (lines.size() >= n || closed) break;
    usleep(1000);
  }
  return lines;
}

std::string TcpClient::ask(int id, const std::string& body, int max_rounds) {
  if (!send_all("{\"id\":" + std::to_string(id) + "," + body + "}\n")) return "";
  const std::string tag = "{\"id\":" + std::to_string(id) + ",";
  for (int round = 0; round < max_rounds; ++round) {
    read_available();
    for (const std::string& l : take_lines())
      if (l.rfind(tag, 0) == 0) return l;
    if (closed) return "";
    usleep(1000);
  }
  return "";
}

bool TcpClient::await_closed(const std::function<void()>& pump, int max_rounds) {
  for (int r = 0; r < max_rounds; ++r) {
    if (pump) pump();
    read_available();
    if (closed) return true;
    usleep(1000);
  }
  return false;
}

void TcpClient::close_now() {
  if (fd >= 0) close(fd);
  fd = -1;
}

void TcpClient::reset_now() {
  if (fd < 0) return;
  linger l{1, 0};
  // A linger time of zero makes the close send a reset.
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  close_now();
}

int tcp_free_port() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname reads the choice back, and close releases it, so
  // another process may take it. Returns 0 on failure.
  a.sin_port = 0;
  socklen_t len = sizeof(a);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}
