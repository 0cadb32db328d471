/*
 * Inflates deflate data through zlib or, where it is built in, ISA-L, with the engine picked once
 * when a stream is constructed. Each call offers the engine at most what 32 bits can count, lets
 * it advance the two pointers, then takes what was used off the caller's lengths. Engine state
 * carries over between calls, so input has to arrive in order and without gaps. The default engine
 * is shared by the whole process and atomic.
 */
#include "lib1/rdr/Inflater.h"

#include "lib1/plat/Exception.h"

#include <zlib.h>
#ifdef ZOR_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>

namespace rdr {

  namespace {

#ifdef ZOR_HAVE_ISAL
    std::atomic<InflateEngine> chosen{InflateEngine::Isal};
#else
    std::atomic<InflateEngine> chosen{InflateEngine::Zlib};
#endif

    void inflateFailed() { throw plat::Exception("ZlibInStream: inflate failed"); }

    // Both engines count in 32 bits.
    uint32_t clamp(size_t n) { return static_cast<uint32_t>(std::min(n, size_t(UINT_MAX))); }

  }

  class Inflater::Impl {
  public:
    virtual ~Impl() = default;
    // Takes and gives from *in and *out, advancing them; true at the end
    // of the deflate data.
    virtual bool run(const uint8_t*& in, uint32_t& inLen, uint8_t*& out, uint32_t& outLen) = 0;
  };

  namespace {

    class ZlibImpl : public Inflater::Impl {
    public:
      explicit ZlibImpl(bool raw) {
        // Negative window bits select raw deflate with a 32 KiB window and no header or checksum;
        // plain inflateInit expects zlib framing.
        int rc = raw ? inflateInit2(&zs, -15) : inflateInit(&zs);
        if (rc != Z_OK) throw plat::Exception("ZlibInStream: inflateInit failed");
      }
      ~ZlibImpl() override { inflateEnd(&zs); }

      bool run(const uint8_t*& in, uint32_t& inLen, uint8_t*& out, uint32_t& outLen) override {
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = inLen;
        zs.next_out = out;
        zs.avail_out = outLen;
        int rc = ::inflate(&zs, Z_SYNC_FLUSH);
        // Asked for held output without input, zlib may have none to give.
        bool nothingHeld = rc == Z_BUF_ERROR && inLen == 0;
        // The throw comes before anything is written back, so the caller's pointers and lengths
        // stay as they were.
        if (rc != Z_OK && rc != Z_STREAM_END && !nothingHeld) inflateFailed();
        in = zs.next_in;
        inLen = zs.avail_in;
        out = zs.next_out;
        outLen = zs.avail_out;
        return rc == Z_STREAM_END;
      }

    private:
      // Zeroed, because inflateInit reads the allocator fields, and null there selects zlib's own
      // allocator.
      z_stream zs{};
    };

#ifdef ZOR_HAVE_ISAL
    class IsalImpl : public Inflater::Impl {
    public:
      explicit IsalImpl(bool raw) {
        isal_inflate_init(&state);
        // Despite its name, crc_flag also selects the framing that is expected around the data.
        state.crc_flag = raw ? ISAL_DEFLATE : ISAL_ZLIB;
      }

      bool run(const uint8_t*& in, uint32_t& inLen, uint8_t*& out, uint32_t& outLen) override {
        state.next_in = const_cast<uint8_t*>(in);
        state.avail_in = inLen;
        state.next_out = out;
        state.avail_out = outLen;
        int rc = isal_inflate(&state);
        if (rc < 0 || rc == ISAL_NEED_DICT) inflateFailed();
        in = state.next_in;
        inLen = state.avail_in;
        out = state.next_out;
        outLen = state.avail_out;
        // The end of the data shows in the block state, not in the return code.
        return state.block_state == ISAL_BLOCK_FINISH;
      }

    private:
      inflate_state state;
    };
#endif

  }

  Inflater::Inflater(bool raw, InflateEngine engine) : kind(engine) {
#ifdef ZOR_HAVE_ISAL
    if (kind == InflateEngine::Isal) {
      impl.reset(new IsalImpl(raw));
      return;
    }
#endif
    // A request for ISA-L in a build without it lands here too, so engine() reports what really
    // runs.
    kind = InflateEngine::Zlib;
    impl.reset(new ZlibImpl(raw));
  }

  Inflater::~Inflater() = default;

  bool Inflater::inflate(const uint8_t*& in, size_t& inLen, uint8_t*& out, size_t& outLen) {
    // With 5 GiB of input the engine is offered 4294967295 bytes; if it takes them all, inLen
    // drops to 1073741825 and the caller has to call again.
    uint32_t inRoom = clamp(inLen), outRoom = clamp(outLen);
    uint32_t inLeft = inRoom, outLeft = outRoom;
    bool ended = impl->run(in, inLeft, out, outLeft);
    inLen -= inRoom - inLeft;
    outLen -= outRoom - outLeft;
    return ended;
  }

  bool Inflater::isalBuilt() {
#ifdef ZOR_HAVE_ISAL
    return true;
#else
    return false;
#endif
  }

  InflateEngine Inflater::defaultEngine() { return chosen.load(); }

  InflateEngine Inflater::setDefaultEngine(InflateEngine engine) {
    if (!isalBuilt()) engine = InflateEngine::Zlib;
    // Streams already constructed keep their engine; the swap is one atomic step, so concurrent
    // callers each get the value they replaced.
    return chosen.exchange(engine);
  }

}
