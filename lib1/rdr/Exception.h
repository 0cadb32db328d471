#ifndef LIB1_RDR_EXCEPTION_H
#define LIB1_RDR_EXCEPTION_H

#include "lib1/plat/Exception.h"

namespace rdr {

  class EndOfStream : public plat::Exception {
  public:
    EndOfStream() : Exception("End of stream", "EndOfStream") {}
  };

  class EndOfMsg : public plat::Exception {
  public:
    EndOfMsg() : Exception("End of message", "EndOfMsg") {}
  };

  // Not an error: the reader has been rewound to its checkpoint and parses
  // the same item again once more data has arrived.
  class BlockException : public plat::Exception {
  public:
    BlockException() : Exception("Reading from InStream would block") {}
  };

  class FrameException : public plat::Exception {
  public:
    explicit FrameException(const char* message) : Exception(message, "FrameException") {}
  };

  class OutStreamFull : public plat::Exception {
  public:
    OutStreamFull() : Exception("OutStream full", "OutStreamFull") {}
  };

  class StringTooLongException : public plat::Exception {
  public:
    StringTooLongException()
      : Exception("String exceeds maximum length", "StringTooLongException") {}
  };

}

#endif
