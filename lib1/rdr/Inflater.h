#ifndef LIB1_RDR_INFLATER_H
#define LIB1_RDR_INFLATER_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rdr {

  // The engines that can inflate: ISA-L's where the build has it (several
  // times faster), zlib always. Both give the same bytes for the same input.
  enum class InflateEngine { Zlib, Isal };

  // Streaming inflate of zlib-framed or raw deflate data, each call taking
  // what input it can and giving what output it can.
  class Inflater {
  public:
    explicit Inflater(bool raw = false, InflateEngine engine = defaultEngine());
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Advances in/inLen and out/outLen past what was taken and given; true
    // once the end of the deflate data was reached. With no input it gives
    // what output it still holds, if any. Throws plat::Exception on
    // corrupt data.
    bool inflate(const uint8_t*& in, size_t& inLen, uint8_t*& out, size_t& outLen);

    InflateEngine engine() const { return kind; }

    static bool isalBuilt();
    // The engine of new streams: ISA-L where built. Tests and benchmarks
    // choose; returns the previous choice.
    static InflateEngine defaultEngine();
    static InflateEngine setDefaultEngine(InflateEngine engine);

    class Impl;

  private:
    InflateEngine kind;
    std::unique_ptr<Impl> impl;
  };

}

#endif
