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

  InflateAhead::InflateAhead(Inflater& i, QueueSeam s)
    : inflater(i), seam(std::move(s)), toWorker(mutex), toReader(mutex), currentUsed(0), inputPending(0),
      engineHeld(false), busy(false), streamEnded(false), stopping(false),
      nextRoom(firstBlockSize), worker("InflateAhead", this) {
    spare.resize(blockCount);
    for (Block& b : spare) b.data.resize(blockSize);
    worker.start();
  }

  InflateAhead::~InflateAhead() {
    {
      plat::MutexLock lock(mutex);
      stopping = true;
      toWorker.signal();
    }
    worker.join();
  }

  void InflateAhead::begin(bool held) {
    {
      plat::MutexLock lock(mutex);
      engineHeld = engineHeld || held;
      nextRoom = firstBlockSize;
      toWorker.signal();
    }
  }

  size_t InflateAhead::pendingInput() {
    plat::MutexLock lock(mutex);
    return inputPending;
  }

  std::vector<uint8_t> InflateAhead::inputBuffer() {
    std::vector<uint8_t> buffer;
    plat::MutexLock lock(mutex);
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
      plat::MutexLock lock(mutex);
      if (streamEnded) return;
      // Counted only once queued: the worker looks for what is counted.
      size_t n = data.size();
      if (seam) seam(Queue::Input);
      input.push_back(std::move(data));
      inputPending += n;
      toWorker.signal();
    }
  }

  size_t InflateAhead::take(uint8_t* out, size_t room) {
    if (front.used == front.size) {
      plat::MutexLock lock(mutex);
      releaseFront();
      while (ready.empty() && !error && (busy || hasWork())) toReader.wait();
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
    plat::MutexLock lock(mutex);
    return streamEnded;
  }

  bool InflateAhead::idle() {
    plat::MutexLock lock(mutex);
    return !busy && !hasWork() && !error && ready.empty() && front.used == front.size;
  }

  void InflateAhead::discard() {
    plat::MutexLock lock(mutex);
    front.used = front.size;
    releaseFront();
    for (;;) {
      for (; !ready.empty(); ready.pop_front()) spare.push_back(std::move(ready.front()));
      toWorker.signal();
      if (!busy && !hasWork()) return;
      toReader.wait();
    }
  }

  void InflateAhead::releaseFront() {
    if (front.data.empty()) return;
    spare.push_back(std::move(front));
    front = Block();
    toWorker.signal();
  }

  bool InflateAhead::hasWork() const {
    return !error && !streamEnded && (inputPending > 0 || engineHeld);
  }

  void InflateAhead::run(plat::Thread*) {
    plat::MutexLock lock(mutex);
    for (;;) {
      while (!stopping && !(hasWork() && !spare.empty())) toWorker.wait();
      if (stopping) return;
      Block block = std::move(spare.back());
      spare.pop_back();
      busy = true;
      bool held = engineHeld;
      // Blocks double from a small first one, which the waiting reader gets
      // sooner.
      size_t room = std::min(nextRoom, block.data.size());
      nextRoom = room * 2;
      mutex.unlock();
      Filled f = fill(block, room, held);
      mutex.lock();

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
      queueOutput(std::move(block));
      // Idle only once the output is where the reader looks for it.
      busy = false;
      toReader.signal();
    }
  }

  void InflateAhead::queueOutput(Block&& block) {
    try {
      if (block.size == 0) {
        spare.push_back(std::move(block));
        return;
      }
      if (seam) seam(Queue::Output);
      ready.push_back(std::move(block));
    } catch (...) {
      // The output is lost: the reader gets this in its place rather than
      // waiting for it, or taking the rest as if nothing were missing.
      error = std::current_exception();
    }
  }

  InflateAhead::Filled InflateAhead::fill(Block& block, size_t room, bool held) {
    Filled f;
    uint8_t* out = block.data.data();
    size_t outLeft = room;
    try {
      for (;;) {
        if (currentUsed == current.size()) {
          plat::MutexLock lock(mutex);
          if (!input.empty()) {
            std::vector<uint8_t> spent = std::move(current);
            current = std::move(input.front());
            input.pop_front();
            currentUsed = 0;
            spentInput.push_back(std::move(spent));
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
