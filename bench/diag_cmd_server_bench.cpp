// Costs of the command server on the host's frame loop: an idle poll with a
// client connected, the frame ring's capture after each frame, and building
// the largest reply (a whole stored frame with every member).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>

#include "diag/cmd_dispatch.h"
#include "diag/cmd_server.h"
#include "diag/frame_ring.h"
#include "runtime/bus/machine.h"
#include "tests/support/tcp_client.h"

namespace {

void BM_IdlePollWithClient(benchmark::State& state) {
  cmd_server_reset();
  cmd_server_start(0);
  TcpClient client;
  if (!client.connect_to(cmd_server_port())) {
    state.SkipWithError("cannot connect to the server");
    return;
  }
  CommandPollResult r;
  for (int i = 0; i < 100 && g_cmd_server.client_socket < 0; ++i) {
    cmd_server_poll(&r);
    usleep(1000);
  }
  for (auto _ : state) {
    cmd_server_poll(&r);
    benchmark::DoNotOptimize(r);
  }
  client.close_now();
  cmd_server_reset();
}
BENCHMARK(BM_IdlePollWithClient);

void BM_FrameRingCapture(benchmark::State& state) {
  machine_init();
  frame_ring_reset();
  // Touch every slot once so that page faults of the first lap are not timed.
  for (u32 f = 0; f < kFrameRingSlots; ++f) frame_ring_capture(f);
  u32 frame = kFrameRingSlots;
  for (auto _ : state) benchmark::DoNotOptimize(frame_ring_capture(frame++));
  frame_ring_reset();
}
BENCHMARK(BM_FrameRingCapture);

void BM_WholeFrameReply(benchmark::State& state) {
  machine_init();
  frame_ring_reset();
  frame_ring_capture(0);
  // Without a client the finished line is dropped, so only building it counts.
  cmd_server_reset();
  CommandPollResult r;
  for (auto _ : state)
    cmd_dispatch(&r, "{\"id\":1,\"cmd\":\"get_frame\",\"frame\":0,\"include\":\"all\"}", 0);
  frame_ring_reset();
}
BENCHMARK(BM_WholeFrameReply);

}  // namespace
