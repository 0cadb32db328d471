#ifndef LIBS_RFBSEC_SECRETPARAMETERS_H
#define LIBS_RFBSEC_SECRETPARAMETERS_H

#include "lib1/plat/ConfigParameter.h"

namespace rfbsec {

  // Secrets handed to the viewer in advance, in hexadecimal: the S3
  // session id and shared secret, and a ticket from a ticket authority.
  // Never shown or logged, wiped when replaced.
  extern plat::BinaryParameter s3Param;
  extern plat::BinaryParameter ticketParam;

  bool s3Configured();
  bool ticketConfigured();

}

#endif
