/*
 * Times the memory streams on 64 KiB of values per iteration: 32-bit and 8-bit reads, 32-bit
 * writes, and 16-bit reads through framing. The read loops build a new stream each time so that
 * reading starts at the first byte again, while the write loop clears and reuses one stream. Sums
 * and the data pointer go to DoNotOptimize, as the compiler could otherwise drop the loops.
 */
#include "lib1/rdr/FramedInStream.h"
#include "lib1/rdr/FramedOutStream.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"

#include <benchmark/benchmark.h>

#include <vector>

// The decoders read pixels through these inline paths: they must stay a
// comparison and a load per value.
static void BM_ReadU32(benchmark::State& state) {
  std::vector<uint8_t> data(1 << 16, 0x5a);
  for (auto _ : state) {
    rdr::MemInStream in(data.data(), data.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size() / 4; i++) sum += in.readU32();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ReadU32);

static void BM_ReadU8(benchmark::State& state) {
  std::vector<uint8_t> data(1 << 16, 0x5a);
  for (auto _ : state) {
    rdr::MemInStream in(data.data(), data.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i++) sum += in.readU8();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ReadU8);

static void BM_WriteU32(benchmark::State& state) {
  rdr::MemOutStream out(1 << 18);
  for (auto _ : state) {
    // Clearing lets one buffer serve the whole run. 16384 values of 4 bytes make the 65536 bytes
    // counted below.
    out.clear();
    for (uint32_t i = 0; i < (1 << 14); i++) out.writeU32(i);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * (1 << 16));
}
BENCHMARK(BM_WriteU32);

// One framed message of 64 KiB read back as 16-bit values across frames.
static void BM_FramedReadU16(benchmark::State& state) {
  rdr::MemOutStream wire(1 << 18);
  rdr::OutStreamV4 framed(&wire);
  framed.startMsg();
  for (int i = 0; i < (1 << 15); i++) framed.writeU16(static_cast<uint16_t>(i));
  // The message is ended before the loop takes wire's data and length. 32768 values of 2 bytes are
  // the 65536 payload bytes counted.
  framed.endMsg(false);
  for (auto _ : state) {
    rdr::MemInStream under(wire.data(), wire.length());
    rdr::InStreamV4 in(&under);
    in.startMsg(true);
    uint32_t sum = 0;
    for (int i = 0; i < (1 << 15); i++) sum += in.readU16();
    in.endMsg();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * (1 << 16));
}
BENCHMARK(BM_FramedReadU16);
BENCHMARK_MAIN();
