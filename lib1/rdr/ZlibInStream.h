#ifndef LIB1_RDR_ZLIBINSTREAM_H
#define LIB1_RDR_ZLIBINSTREAM_H

#include "lib1/rdr/InStream.h"
#include "lib1/rdr/InflateAhead.h"
#include "lib1/rdr/Inflater.h"

#include <exception>
#include <memory>

namespace rdr {

  // The inflated form of compressed data read from another stream: a zlib
  // stream, or one gzip member when made for gzip, inflated by the fastest
  // engine built in. The compressed input
  // can be limited per attachment while the inflation state runs on, which
  // confines it to one rectangle's data. Input it consumed is committed in
  // the underlying stream; its own output can be rewound to a checkpoint.
  class ZlibInStream : public InStream {
  public:
    explicit ZlibInStream(int bufSize = 0, bool gzip = false,
                          InflateEngine engine = Inflater::defaultEngine());
    ~ZlibInStream() override;
    ZlibInStream(const ZlibInStream&) = delete;
    ZlibInStream& operator=(const ZlibInStream&) = delete;

    // bytesIn -1: no limit on the compressed bytes taken. ahead: inflate
    // on a second thread while the reader works, for data long enough to
    // pay for the hand-over; the source's bytes are then taken as they are
    // handed over, not as the engine takes them.
    void setUnderlying(InStream* is, int bytesIn, bool ahead = false);
    // Compressed bytes it may still take; -1 without a limit.
    int getBytesIn() const { return bytesIn; }
    // Empties the window and inflates once from what the source already
    // holds, discarding the output.
    void reset();
    // Discards output the engine still holds for compressed bytes it has
    // already taken: what is left of a rectangle once its input is spent.
    void discardHeld();
    static void readGzipHeader(InStream* is);

    int pos() override;
    size_t readDirect(uint8_t* dest, size_t len) override;

  protected:
    bool overrun(int itemSize) override;

  private:
    bool decompress();
    // Inflates into out (outRoom bytes), *made the bytes made; false when
    // the source holds nothing now.
    bool inflateInto(uint8_t* out, size_t outRoom, size_t* made);
    bool inflateHeld(uint8_t* out, size_t outRoom, size_t* made);
    bool inflateAheadInto(uint8_t* out, size_t outRoom, size_t* made);
    bool usingAhead();
    bool sourceHolds();
    // Hands the thread what the source holds now, up to a bound; true when
    // it handed anything.
    bool feedAhead();
    void emptyWindow();

    InStream* underlying;
    size_t bufSize;
    uint64_t offset;
    int bytesIn;
    Inflater inflater;
    std::unique_ptr<uint8_t[]> start;
    bool gzip;
    bool streamEnded;
    bool outputFull;  // the last inflate filled the room it had
    bool aheadOn;      // this attachment inflates ahead
    std::exception_ptr sourceEnd;  // how the source ended, met while feeding
    std::unique_ptr<InflateAhead> ahead;  // made on first use
  };

}

#endif
