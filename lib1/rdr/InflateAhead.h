#ifndef LIB1_RDR_INFLATEAHEAD_H
#define LIB1_RDR_INFLATEAHEAD_H

#include "lib1/plat/Mutex.h"
#include "lib1/plat/Thread.h"
#include "lib1/rdr/Inflater.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <vector>

namespace rdr {

  // Runs an Inflater on a thread of its own, a few blocks ahead of the
  // reader, so that inflating a large rectangle overlaps with drawing it.
  // Compressed bytes are handed over as copies and the output comes back
  // in blocks. Whoever owns the Inflater may use it again only once
  // idle() holds, and then knows the engine holds no output.
  class InflateAhead : private plat::ThreadRunner {
  public:
    enum class Queue { Input, Output };
    // Called before each change to a queue that allocates; tests throw from
    // it as running out of memory would.
    using QueueSeam = std::function<void(Queue)>;

    // Throws plat::SystemException when no thread can be started.
    explicit InflateAhead(Inflater& inflater, QueueSeam seam = {});
    ~InflateAhead();
    InflateAhead(const InflateAhead&) = delete;
    InflateAhead& operator=(const InflateAhead&) = delete;

    // Input for a new reader begins (a rectangle): its first block comes
    // small. held: the owner has used the engine itself since, and it
    // holds output for input it took, which comes out first.
    void begin(bool held);
    // Compressed bytes handed over and not yet taken by the engine.
    size_t pendingInput();
    // An empty buffer to gather compressed bytes in, handed over by feed.
    std::vector<uint8_t> inputBuffer();
    void feed(std::vector<uint8_t>&& data);
    // Copies up to room inflated bytes into out, waiting while more can
    // come from what was fed: 0 once everything fed is inflated and taken.
    // The engine's error comes out here, after the output made before it.
    size_t take(uint8_t* out, size_t room);
    // The end of the deflate data was reached; later input is ignored.
    bool ended();
    // Nothing fed is left to inflate or take, and no error to report.
    bool idle();
    // Waits until everything fed is inflated, dropping the output.
    void discard();

  private:
    struct Block {
      std::vector<uint8_t> data;
      size_t size = 0, used = 0;
    };

    struct Filled {
      size_t taken = 0;
      bool held = false, end = false;
      std::exception_ptr failure;
    };

    void run(plat::Thread*) override;
    // Fills block from the queued input, without the lock but for taking
    // the next piece of input.
    Filled fill(Block& block, size_t room, bool held);
    bool hasWork() const;
    void releaseFront();
    // Queues the worker's block; a failure becomes the reader's error.
    void queueOutput(Block&& block);

    Inflater& inflater;
    const QueueSeam seam;
    plat::Mutex mutex;
    plat::Condition toWorker, toReader;
    std::deque<std::vector<uint8_t>> input;
    std::vector<std::vector<uint8_t>> spentInput;  // buffers to fill again
    std::vector<uint8_t> current;  // the worker's input; used while busy
    size_t currentUsed;
    size_t inputPending;
    std::vector<Block> spare;
    std::deque<Block> ready;
    Block front;  // the reader's, being taken
    bool engineHeld, busy, streamEnded, stopping;
    size_t nextRoom;  // blocks grow from a small first one
    std::exception_ptr error;
    plat::Thread worker;
  };

}

#endif
