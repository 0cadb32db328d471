/*
 * Returns a constant, so every caller gets the same limit.
 */
#include "lib1/rdr/StreamParams.h"

namespace rdr {

  int maxOutBufferSize() {
    return 4194304;
  }

}
