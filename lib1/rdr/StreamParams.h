#ifndef LIB1_RDR_STREAMPARAMS_H
#define LIB1_RDR_STREAMPARAMS_H

namespace rdr {

  // The MaxOutBufferSize setting: the most a buffered output stream holds
  // for a slow device.
  int maxOutBufferSize();

}

#endif
