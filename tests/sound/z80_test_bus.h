// A flat 64 KiB test machine for the Z80 core: memory and ports with an
// access log, so tests can check what the core touched and in which order.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/sound/z80.h"

struct Z80Access {
  char kind;  // 'r' memory read, 'w' memory write, 'i' port in, 'o' port out
  u16 address;
  u8 value;
  u8 b;  // B at the moment of a port access
  bool operator==(const Z80Access&) const = default;
};

struct Z80TestBus {
  u8 ram[65536];
  u8 port_value = 0xFF;  // what every port read returns
  std::vector<Z80Access> log;
};

inline u8 z80_test_read(void* user, u16 a) {
  auto* bus = static_cast<Z80TestBus*>(user);
  bus->log.push_back({'r', a, bus->ram[a], 0});
  return bus->ram[a];
}
inline void z80_test_write(void* user, u16 a, u8 v) {
  auto* bus = static_cast<Z80TestBus*>(user);
  bus->log.push_back({'w', a, v, 0});
  bus->ram[a] = v;
}
inline u8 z80_test_in(Z80State* z, u8 port) {
  auto* bus = static_cast<Z80TestBus*>(z->user);
  bus->log.push_back({'i', port, bus->port_value, z->b});
  return bus->port_value;
}
inline void z80_test_out(Z80State* z, u8 port, u8 v) {
  auto* bus = static_cast<Z80TestBus*>(z->user);
  bus->log.push_back({'o', port, v, z->b});
}

// Fixture: a reset core on a zeroed test bus. Programs are placed at $0000
// unless a test says otherwise.
class Z80Test : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_.reset(new Z80TestBus);
    std::memset(bus_->ram, 0, sizeof bus_->ram);
    std::memset(&z, 0, sizeof z);
    z80_core_reset(&z);
    z.mem_read = z80_test_read;
    z.mem_write = z80_test_write;
    z.port_in = z80_test_in;
    z.port_out = z80_test_out;
    z.user = bus_.get();
  }

  void load(u16 address, std::initializer_list<u8> bytes) {
    for (u8 b : bytes) bus_->ram[address++] = b;
  }
  // Places a program at PC's current address.
  void program(std::initializer_list<u8> bytes) { load(z.pc, bytes); }

  // One step; returns the cycles it took.
  u32 step() {
    u32 before = z.cycles;
    z80_core_step(&z);
    return z.cycles - before;
  }

  u8 flags() const { return z80_core_flags(&z); }
  void set_flags(u8 f) { z80_core_set_flags(&z, f); }
  u8 mem(u16 a) const { return bus_->ram[a]; }
  std::vector<Z80Access>& log() { return bus_->log; }
  Z80TestBus& bus() { return *bus_; }

  Z80State z;

 private:
  std::unique_ptr<Z80TestBus> bus_;
};

// R's low seven bits count; this is how far they moved.
inline int z80_r_delta(u8 before, u8 after) { return (after - before) & 0x7F; }
