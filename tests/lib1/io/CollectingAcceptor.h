#ifndef TESTS_LIB1_IO_COLLECTINGACCEPTOR_H
#define TESTS_LIB1_IO_COLLECTINGACCEPTOR_H

#include "lib1/io/Io.h"
#include "lib1/io/IoAcceptor.h"

#include <vector>

// Keeps every connection handed to it and shuts them down at the end.
struct CollectingAcceptor : io::IoAcceptor {
  ~CollectingAcceptor() override {
    for (io::Io* io : accepted) io->shutdown(false, false);
  }
  void ioConnected(io::Io* io) override { accepted.push_back(io); }
  std::vector<io::Io*> accepted;
};

#endif
