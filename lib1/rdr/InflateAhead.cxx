#include "lib1/rdr/InflateAhead.h"

#include "lib1/plat/Exception.h"

#include <algorithm>
#include <cstring>

namespace rdr {

  namespace {
    // Eight blocks of 64 KiB: the worker may run half a megabyte ahead,
    // which rides out the reader's slow wake-ups, and each hand-over is
    // worth its own. A rectangle's first block is small, so that drawing
    // starts early.
    const size_t blockSize = 1 << 16;
    const size_t blockCount = 8;
    const size_t firstBlockSize = 1 << 14;
  }

  InflateAhead::InflateAhead(Inflater& i)
    : inflater(i), currentUsed(0), inputPending(0), engineHeld(false), busy(false),
      streamEnded(false), stopping(false), nextRoom(firstBlockSize) {
    spare.resize(blockCount);
    for (Block& b : spare) b.data.resize(blockSize);
    worker = std::thread([this] { run(); });
  }

  InflateAhead::~InflateAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    toWorker.notify_one();
    worker.join();
  }

  void InflateAhead::begin(bool held) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      engineHeld = engineHeld || held;
      nextRoom = firstBlockSize;
    }
    toWorker.notify_one();
  }

  size_t InflateAhead::pendingInput() {
    std::lock_guard<std::mutex> lock(mutex);
    return inputPending;
  }

  std::vector<uint8_t> InflateAhead::inputBuffer() {
    std::vector<uint8_t> buffer;
    std::lock_guard<std::mutex> lock(mutex);
    if (!spentInput.empty()) {
      buffer.swap(spentInput.back());
      spentInput.pop_back();
    }
    buffer.clear();
    return buffer;
  }

  void InflateAhead::feed(std::vector<uint8_t>&& data) {
    if (data.empty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (streamEnded) return;
      inputPending += data.size();
      input.push_back(std::move(data));
    }
    toWorker.notify_one();
  }

  size_t InflateAhead::take(uint8_t* out, size_t room) {
    if (front.used == front.size) {
      std::unique_lock<std::mutex> lock(mutex);
      releaseFront();
      toReader.wait(lock, [this] { return !ready.empty() || error || !(busy || hasWork()); });
      if (ready.empty()) {
        if (error) std::rethrow_exception(error);
        return 0;
      }
      front = std::move(ready.front());
      ready.pop_front();
    }
    size_t n = std::min(room, front.size - front.used);
    memcpy(out, front.data.data() + front.used, n);
    front.used += n;
    return n;
  }

  bool InflateAhead::ended() {
    std::lock_guard<std::mutex> lock(mutex);
    return streamEnded;
  }

  bool InflateAhead::idle() {
    std::lock_guard<std::mutex> lock(mutex);
    return !busy && !hasWork() && !error && ready.empty() && front.used == front.size;
  }

  void InflateAhead::discard() {
    std::unique_lock<std::mutex> lock(mutex);
    front.used = front.size;
    releaseFront();
    for (;;) {
      for (; !ready.empty(); ready.pop_front()) spare.push_back(std::move(ready.front()));
      toWorker.notify_one();
      if (!busy && !hasWork()) return;
      toReader.wait(lock);
    }
  }

  void InflateAhead::releaseFront() {
    if (front.data.empty()) return;
    spare.push_back(std::move(front));
    front = Block();
    toWorker.notify_one();
  }

  bool InflateAhead::hasWork() const {
    return !error && !streamEnded && (inputPending > 0 || engineHeld);
  }

  void InflateAhead::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      toWorker.wait(lock, [this] { return stopping || (hasWork() && !spare.empty()); });
      if (stopping) return;
      Block block = std::move(spare.back());
      spare.pop_back();
      busy = true;
      bool held = engineHeld;
      // Blocks double from a small first one, which the waiting reader gets
      // sooner.
      size_t room = std::min(nextRoom, block.data.size());
      nextRoom = room * 2;
      lock.unlock();

      Filled f = fill(block, room, held);

      lock.lock();
      busy = false;
      inputPending -= f.taken;
      engineHeld = f.held && !f.end;
      if (f.failure) error = f.failure;
      if (f.end) {
        streamEnded = true;
        input.clear();
        current.clear();
        currentUsed = 0;
        inputPending = 0;
      }
      if (block.size > 0)
        ready.push_back(std::move(block));
      else
        spare.push_back(std::move(block));
      toReader.notify_one();
    }
  }

  InflateAhead::Filled InflateAhead::fill(Block& block, size_t room, bool held) {
    Filled f;
    uint8_t* out = block.data.data();
    size_t outLeft = room;
    try {
      for (;;) {
        if (currentUsed == current.size()) {
          std::lock_guard<std::mutex> lock(mutex);
          if (!input.empty()) {
            current.swap(input.front());
            spentInput.push_back(std::move(input.front()));
            input.pop_front();
            currentUsed = 0;
          }
        }
        const uint8_t* in = current.data() + currentUsed;
        size_t inLeft = current.size() - currentUsed;
        if (inLeft == 0 && !held) break;
        size_t inBefore = inLeft, outBefore = outLeft;
        f.end = inflater.inflate(in, inLeft, out, outLeft);
        size_t consumed = inBefore - inLeft;
        currentUsed += consumed;
        f.taken += consumed;
        // A full block may leave output in the engine for input it took.
        held = outLeft == 0;
        if (f.end || outLeft == 0) break;
        if (consumed == 0 && outLeft == outBefore) {
          if (inBefore > 0) throw plat::Exception("ZlibInStream: inflate made no progress");
          break;
        }
      }
    } catch (...) {
      f.failure = std::current_exception();
    }
    f.held = held;
    block.size = room - outLeft;
    block.used = 0;
    return f;
  }

}
