/*
 * Tests the VDP's three DMA kinds (fill, VRAM copy and 68000 transfer) and the stall-cycle count
 * that transfers leave behind. Each test builds a VDP with make_vdp and programs the registers
 * with set_reg: length in 19/20, source in 21–23, and the kind in the top bits of 23. It then
 * issues a command with bit 0x20 set, and checks VRAM, CRAM, VSRAM, the address register and the
 * global event ring. Copies and transfers finish inside command, while a fill only arms there and
 * runs on the next data-port write. The stall count accumulates across calls until taken, so tests
 * that start transfers drain it with vdp_dma_stall_take.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fixture_image.h"
#include "tests/vdp/vdp_test_util.h"

using namespace vdpt;

namespace {

const VdpEvent& last_event() {
  // next_seq counts every event recorded, so the newest one sits at next_seq - 1 wrapped into the
  // ring; this assumes at least one event has been recorded.
  return g_vdp_events.entries[(g_vdp_events.next_seq - 1) & kVdpEventRingMask];
}

// The length is a 16-bit word count, low byte in register 19 and high byte in 20; bits above 16
// are dropped, so 65536 is written as 0.
void set_length(VdpState* v, u32 words) {
  set_reg(v, 19, u8(words));
  set_reg(v, 20, u8(words >> 8));
}

// 68000 DMA source: (byte address >> 1) registers the read and returns a
// word derived from the address, or the fixture image's word when given.
struct SourceLog {
  std::vector<u32> reads;
  const FixtureImage* image = nullptr;
};

// The log keeps the byte address as given, e.g. 0x2000, 0x2002 and so on. With no image it returns
// the address XORed with its upper half, a distinct word for each nearby address; with an image
// the lookup is masked to 20 bits.
u16 log_read(void* ctx, u32 address) {
  auto* log = static_cast<SourceLog*>(ctx);
  log->reads.push_back(address);
  if (log->image) return log->image->get16(address & 0xFFFFF);
  return u16(address ^ (address >> 16));
}

// The registers hold the byte address halved, and register 23 keeps bit 7 clear, which selects a
// 68000 transfer. For example, 0x2000 gives w = 0x1000, so register 21 = 0x00, register 22 = 0x10
// and register 23 = 0.
void set_source(VdpState* v, u32 byte_address) {
  const u32 w = byte_address >> 1;
  set_reg(v, 21, u8(w));
  set_reg(v, 22, u8(w >> 8));
  set_reg(v, 23, u8((w >> 16) & 0x7F));
}

}  // namespace

TEST(VdpDma, FillWritesWordThenHighBytesAtNeighbour) {
  auto v = make_vdp();
  set_reg(v.get(), 1, 0x10);
  set_reg(v.get(), 15, 1);
  set_length(v.get(), 3);
  // 0x80 in register 23 selects fill; register 1 bit 0x10 enables DMA.
  set_reg(v.get(), 23, 0x80);
  command(v.get(), 0x20 | kVramWrite, 0x0200);
  EXPECT_EQ(last_event().kind, kVdpEventFillArmed);
  EXPECT_EQ(last_event().length, 3);
  EXPECT_EQ(v->fill_pending, 1);
  EXPECT_EQ(v->dma_busy, 0);
  vdp_data_write(v.get(), 0xAB12);
  EXPECT_EQ(v->fill_pending, 0);
  const u8 want[5] = {0xAB, 0x12, 0xAB, 0xAB, 0x00};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v->vram[0x200 + i], want[i]) << i;
  // The address takes four steps of 1 from 0x200: one for the word write and three for the fill
  // length.
  EXPECT_EQ(v->address, 0x0204);
}

TEST(VdpDma, FillWithWordIncrementTouchesOddBytesOnly) {
  auto v = make_vdp();
  set_reg(v.get(), 1, 0x10);
  set_length(v.get(), 4);
  set_reg(v.get(), 23, 0x80);
  // The fill goes to VRAM even when the command's code names CRAM.
  command(v.get(), 0x20 | kCramWrite, 0x1000);
  // The sequence is taken before the data write, so the entry read below is the first event that
  // write records.
  const u32 seq = g_vdp_events.next_seq;
  vdp_data_write(v.get(), 0x55AA);
  EXPECT_EQ(g_vdp_events.entries[seq & kVdpEventRingMask].reason, 3);
  // The word lands at 0x1000/0x1001, then the high byte 0x55 goes to each odd byte 0x1003–0x1009,
  // one per word of length; the even bytes stay 0.
  const u8 want[12] = {0x55, 0xAA, 0, 0x55, 0, 0x55, 0, 0x55, 0, 0x55, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(v->vram[0x1000 + i], want[i]) << i;
  for (u16 c : v->cram) EXPECT_EQ(c, 0);
  // The next data write is an ordinary one again.
  vdp_data_write(v.get(), 0x0EEE);
  // After five steps of 2 the address is 0x100A. The code still names CRAM, so this write goes to
  // entry (0x100A >> 1) & 63 = 5.
  EXPECT_EQ(v->cram[(0x100A >> 1) & 63], 0x0EEE);
}

TEST(VdpDma, FillLengthZeroMeans65536) {
  for (int words : {0, 1}) {
    SCOPED_TRACE(words);
    auto v = make_vdp();
    set_reg(v.get(), 1, 0x10);
    set_reg(v.get(), 15, 1);
    set_length(v.get(), u32(words));
    set_reg(v.get(), 23, 0x80);
    command(v.get(), 0x20 | kVramWrite, 0x0000);
    vdp_data_write(v.get(), 0x7F01);
    int count = 0;
    for (u8 b : v->vram) count += b == 0x7F;
    EXPECT_EQ(count, words == 0 ? 65536 : 1);
    // The address wraps at 64 KiB: with length 0 it takes 1 + 65536 steps from 0, ending at
    // 0x0001; with length 1 it takes 2 steps, ending at 0x0002.
    EXPECT_EQ(v->address, words == 0 ? 0x0001 : 0x0002);
  }
}

TEST(VdpDma, CopyMovesBytesWithSourceWrap) {
  auto v = make_vdp();
  v->vram[0xFFFE] = 0x11;
  v->vram[0xFFFF] = 0x22;
  v->vram[0x0000] = 0x33;
  set_reg(v.get(), 1, 0x10);
  set_reg(v.get(), 15, 2);
  set_length(v.get(), 3);
  set_reg(v.get(), 21, 0xFE);
  set_reg(v.get(), 22, 0xFF);
  // 0xC0 selects VRAM copy, and the source is the byte address 0xFFFE taken from registers 21/22
  // unhalved, as the event's source shows.
  set_reg(v.get(), 23, 0xC0);
  command(v.get(), 0x20 | kVramWrite, 0x4001);
  const VdpEvent& e = last_event();
  EXPECT_EQ(e.kind, kVdpEventCopy);
  EXPECT_EQ(e.source, 0xFFFEu);
  EXPECT_EQ(e.address, 0x4001);
  EXPECT_EQ(v->vram[0x4001], 0x11);
  EXPECT_EQ(v->vram[0x4003], 0x22);
  // Source bytes come from 0xFFFE, 0xFFFF, then wrap to 0x0000. Each byte goes to a single
  // destination byte at steps of 2, leaving the even bytes between them untouched.
  EXPECT_EQ(v->vram[0x4005], 0x33);
  EXPECT_EQ(v->vram[0x4000], 0);
  EXPECT_EQ(v->vram[0x4002], 0);
  EXPECT_EQ(v->address, 0x4007);
  EXPECT_EQ(v->dma_busy, 0);
  EXPECT_EQ(vdp_dma_stall_take(), 0u);
}

TEST(VdpDma, TransferFrom68kIntoVram) {
  auto v = make_vdp();
  FixtureImage img;
  img.put32(0x2000, 0x01234567).put32(0x2004, 0x89ABCDEF);
  SourceLog log;
  log.image = &img;
  v->dma_read = log_read;
  v->dma_read_context = &log;
  set_reg(v.get(), 1, 0x10);
  set_length(v.get(), 4);
  set_source(v.get(), 0x2000);
  command(v.get(), 0x20 | kVramWrite, 0x8000);
  ASSERT_EQ(log.reads.size(), 4u);
  EXPECT_EQ(log.reads[3], 0x2006u);
  const u8 want[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  // Each word is stored high byte first, and the address advances 2 per word: 0x8000 + 4 × 2 =
  // 0x8008.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v->vram[0x8000 + i], want[i]) << i;
  EXPECT_EQ(v->address, 0x8008);
  EXPECT_EQ(v->dma_busy, 0);
  // The transfer leaves the length and source registers as written.
  EXPECT_EQ(v->reg[19], 4);
  EXPECT_EQ(v->reg[21], 0x00);
  EXPECT_EQ(v->reg[22], 0x10);
  const VdpEvent& e = last_event();
  EXPECT_EQ(e.kind, kVdpEventDma68k);
  EXPECT_EQ(e.reason, 0);
  EXPECT_EQ(e.source, 0x2000u);
  EXPECT_EQ(e.length, 4);
  vdp_dma_stall_take();
}

TEST(VdpDma, TransferSourceWrapsInside128KiB) {
  auto v = make_vdp();
  SourceLog log;
  v->dma_read = log_read;
  v->dma_read_context = &log;
  set_reg(v.get(), 1, 0x10);
  set_length(v.get(), 3);
  set_source(v.get(), 0xFFFFFE);
  command(v.get(), 0x20 | kVramWrite, 0x0000);
  // Only the low 17 bits of the source advance: 0xFFFFFE + 2 wraps to 0xFE0000, keeping the bits
  // above the 128 KiB window.
  const std::vector<u32> want = {0xFFFFFE, 0xFE0000, 0xFE0002};
  EXPECT_EQ(log.reads, want);
  vdp_dma_stall_take();
}

TEST(VdpDma, TransferToOddAddressSwapsLikeThePort) {
  auto v = make_vdp();
  FixtureImage img;
  img.put16(0x100, 0x1234);
  SourceLog log;
  log.image = &img;
  v->dma_read = log_read;
  v->dma_read_context = &log;
  set_reg(v.get(), 1, 0x10);
  set_length(v.get(), 1);
  set_source(v.get(), 0x100);
  command(v.get(), 0x20 | kVramWrite, 0x0101);
  // At the odd address 0x0101, the word 0x1234 lands with its bytes swapped across the pair
  // 0x100/0x101.
  EXPECT_EQ(v->vram[0x100], 0x34);
  EXPECT_EQ(v->vram[0x101], 0x12);
  vdp_dma_stall_take();
}

TEST(VdpDma, TransferIntoCramAndVsram) {
  auto v = make_vdp();
  FixtureImage img;
  for (int i = 0; i < 42; ++i) img.put16(0x400 + 2 * i, u16(0xF000 | i));
  SourceLog log;
  log.image = &img;
  v->dma_read = log_read;
  v->dma_read_context = &log;
  std::vector<std::pair<int, u16>> calls;
  v->cram_changed = [](void* ctx, int index, u16 colour) {
    static_cast<std::vector<std::pair<int, u16>>*>(ctx)->emplace_back(index, colour);
  };
  v->cram_changed_context = &calls;
  set_reg(v.get(), 1, 0x10);
  set_length(v.get(), 3);
  set_source(v.get(), 0x400);
  command(v.get(), 0x20 | kCramWrite, 0x0020);
  ASSERT_EQ(calls.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // CRAM address 0x20 is entry 16, and each stored colour is masked to 0x0EEE and reported
    // through cram_changed in order.
    EXPECT_EQ(calls[i].first, 16 + i);
    EXPECT_EQ(calls[i].second, u16((0xF000 | i) & 0x0EEE));
    EXPECT_EQ(v->cram[16 + i], u16((0xF000 | i) & 0x0EEE));
  }
  // 42 words into VSRAM: the two past entry 39 are dropped.
  set_length(v.get(), 42);
  command(v.get(), 0x20 | kVsramWrite, 0x0000);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(v->vsram[i], u16((0xF000 | i) & 0x3FF)) << i;
  // The address still advances for the dropped words: 42 × 2 = 84.
  EXPECT_EQ(v->address, 84);
  vdp_dma_stall_take();
}

TEST(VdpDma, StallCyclesByModeAndBlanking) {
  struct Case {
    bool wide, display, vblank;
    u32 words;
    u32 cycles;
  };
  const Case cases[] = {
      {true, true, false, 1024, 27761}, {false, true, false, 1024, 31232},
      {true, true, true, 1024, 2437},   {false, true, true, 1024, 3010},
      {true, false, false, 1024, 2437}, {false, true, false, 16, 488},
      {true, true, false, 0, 1776753},  // 65,536 words
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wide << c.display << c.vblank << " " << c.words);
    auto v = make_vdp();
    SourceLog log;
    v->dma_read = log_read;
    v->dma_read_context = &log;
    // Register 1 bit 0x40 turns the display on, and register 12 = 0x81 selects the wide mode in
    // this table.
    set_reg(v.get(), 1, u8(0x10 | (c.display ? 0x40 : 0)));
    set_reg(v.get(), 12, c.wide ? 0x81 : 0x00);
    v->in_vblank = c.vblank;
    set_length(v.get(), c.words);
    command(v.get(), 0x20 | kVramWrite, 0);
    // A length of 0 reads 65536 words.
    EXPECT_EQ(log.reads.size(), c.words ? c.words : 65536u);
    // vdp_dma_stall_get reads the count without clearing it, so the take that follows returns the
    // same value, and a second take returns 0.
    EXPECT_EQ(vdp_dma_stall_get(), c.cycles);
    EXPECT_EQ(vdp_dma_stall_take(), c.cycles);
    EXPECT_EQ(vdp_dma_stall_take(), 0u);
  }
}

TEST(VdpDma, StallAccumulatesUntilTaken) {
  auto v = make_vdp();
  SourceLog log;
  v->dma_read = log_read;
  v->dma_read_context = &log;
  set_reg(v.get(), 1, 0x50);
  set_length(v.get(), 16);
  vdp_dma_stall_set(12);
  command(v.get(), 0x20 | kVramWrite, 0);
  command(v.get(), 0x20 | kVramWrite, 0);
  // The preset 12 survives, and each 16-word transfer with the display on, narrow and outside
  // vblank adds the 488 seen in the table above.
  EXPECT_EQ(vdp_dma_stall_take(), 12u + 488u + 488u);
}

TEST(VdpDma, DisabledDmaOnlyRecordsAnEvent) {
  for (u8 kind : {u8(0x00), u8(0x80), u8(0xC0)}) {
    SCOPED_TRACE(int(kind));
    auto v = make_vdp();
    SourceLog log;
    v->dma_read = log_read;
    v->dma_read_context = &log;
    v->vram[0x10] = 0x99;
    // With register 1 bit 0x10 clear, each of the three kinds in register 23 only records an
    // event.
    set_reg(v.get(), 1, 0x40);  // display on, DMA off
    set_length(v.get(), 5);
    set_reg(v.get(), 21, 0x08);
    set_reg(v.get(), 23, kind);
    command(v.get(), 0x20 | kVramWrite, 0x0300);
    const VdpEvent& e = last_event();
    EXPECT_EQ(e.kind, kVdpEventDmaDisabled);
    EXPECT_EQ(e.reason, 1);
    EXPECT_EQ(e.length, 5);
    // The event's source is the source registers doubled to a byte address; for kind 0x80 that is
    // (0 << 16 | 0x08) × 2 = 0x10.
    EXPECT_EQ(e.source, u32(((kind & 0x7F) << 16 | 0x08) * 2));
    EXPECT_EQ(v->fill_pending, 0);
    EXPECT_EQ(v->dma_busy, 0);
    EXPECT_TRUE(log.reads.empty());
    EXPECT_EQ(v->vram[0x300], 0);
    EXPECT_EQ(v->address, 0x0300);
    EXPECT_EQ(vdp_dma_stall_take(), 0u);
  }
}

TEST(VdpDma, TransferWithoutSourceDoesNothing) {
  auto v = make_vdp();
  set_reg(v.get(), 1, 0x50);
  set_length(v.get(), 8);
  // No dma_read hook is set, so the transfer records reason 2 and moves neither memory nor the
  // address.
  command(v.get(), 0x20 | kVramWrite, 0x0400);
  EXPECT_EQ(last_event().kind, kVdpEventDma68k);
  EXPECT_EQ(last_event().reason, 2);
  EXPECT_EQ(v->address, 0x0400);
  EXPECT_EQ(vdp_dma_stall_take(), 0u);
}

TEST(VdpDma, WithoutCd5NoDmaStarts) {
  auto v = make_vdp();
  set_reg(v.get(), 1, 0x10);
  set_reg(v.get(), 23, 0x80);
  // Without bit 0x20 this is an ordinary command, even with DMA enabled and fill selected.
  command(v.get(), kVramWrite, 0x0000);
  EXPECT_EQ(last_event().kind, kVdpEventCommand);
  EXPECT_EQ(v->fill_pending, 0);
}
