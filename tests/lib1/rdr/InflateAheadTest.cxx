/*
 * Drives a background inflater over zlib data made in memory, and makes one of its two queues fail
 * as if memory had run out. The failure is injected through a callback that gets the queue about
 * to change and may throw. The tests then feed, take and check how the failure shows: at once to
 * the feeder for input, or from take() for output.
 */
#include "lib1/rdr/InflateAhead.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <new>
#include <string>

namespace {

  using Queue = rdr::InflateAhead::Queue;

  std::vector<uint8_t> deflated(const std::string& plain) {
    // compressBound gives the worst case, so compress cannot run short of room; it then overwrites
    // size with the real length, to which the buffer is cut.
    uLongf size = compressBound(plain.size());
    std::vector<uint8_t> out(size);
    EXPECT_EQ(Z_OK, compress(out.data(), &size, reinterpret_cast<const Bytef*>(plain.data()),
                             plain.size()));
    out.resize(size);
    return out;
  }

  std::string takeAll(rdr::InflateAhead& ahead) {
    std::string got;
    uint8_t buf[4096];
    while (size_t n = ahead.take(buf, sizeof(buf))) got.append(reinterpret_cast<char*>(buf), n);
    return got;
  }

  // Throws as running out of memory would, the first time the given queue
  // changes.
  rdr::InflateAhead::QueueSeam failOnce(Queue which, std::atomic<bool>& failed) {
    return [which, &failed](Queue q) {
      // The queue is compared first, so a change of the other queue does not use up the one
      // failure.
      if (q == which && !failed.exchange(true)) throw std::bad_alloc();
    };
  }

}

TEST(InflateAhead, InputThatCouldNotBeQueuedIsNotWaitedFor) {
  const std::string plain(3000, 'a');
  std::atomic<bool> failed{false};
  rdr::Inflater inflater;
  rdr::InflateAhead ahead(inflater, failOnce(Queue::Input, failed));
  EXPECT_THROW(ahead.feed(deflated(plain)), std::bad_alloc);
  ASSERT_EQ(0u, ahead.pendingInput());
  EXPECT_TRUE(ahead.idle());
  // The refused input never reached the engine: fed again, it inflates.
  ahead.feed(deflated(plain));
  EXPECT_EQ(plain, takeAll(ahead));
  EXPECT_TRUE(ahead.idle());
}

TEST(InflateAhead, OutputThatCouldNotBeQueuedIsTheReadersError) {
  std::atomic<bool> failed{false};
  rdr::Inflater inflater;
  rdr::InflateAhead ahead(inflater, failOnce(Queue::Output, failed));
  ahead.feed(deflated(std::string(3000, 'a')));
  uint8_t buf[4096];
  EXPECT_THROW(ahead.take(buf, sizeof(buf)), std::bad_alloc);
  EXPECT_FALSE(ahead.idle());
  // The callback throws only once, so this second throw shows that the error is kept and not
  // cleared by being reported.
  EXPECT_THROW(ahead.take(buf, sizeof(buf)), std::bad_alloc);
}

TEST(InflateAhead, OutputLostPartWayComesAfterTheBlocksBeforeIt) {
  // Output of many blocks: those queued before the failure are taken, then
  // the failure, never a silent gap or a wait for ever.
  std::string plain;
  for (int i = 0; plain.size() < 400000; i++) plain += std::to_string(i * 7919 % 100003) + ",";
  int blocks = 0;
  rdr::Inflater inflater;
  rdr::InflateAhead ahead(inflater, [&blocks](Queue q) {
    // Only output changes are counted, so the third one throws after two blocks went through.
    if (q == Queue::Output && ++blocks == 3) throw std::bad_alloc();
  });
  ahead.feed(deflated(plain));
  std::string got;
  uint8_t buf[4096];
  try {
    for (;;) {
      size_t n = ahead.take(buf, sizeof(buf));
      ASSERT_NE(0u, n) << "ended as if complete after " << got.size();
      got.append(reinterpret_cast<char*>(buf), n);
    }
  } catch (const std::bad_alloc&) {
  }
  EXPECT_FALSE(got.empty());
  EXPECT_EQ(plain.substr(0, got.size()), got);
  EXPECT_LT(got.size(), plain.size());
}
