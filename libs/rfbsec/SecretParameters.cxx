/*
 * Defines the two secrets as global parameters and counts each as configured when its value has a
 * nonzero length.
 */
#include "libs/rfbsec/SecretParameters.h"

namespace rfbsec {

  plat::BinaryParameter s3Param("s3", "The S3 session id and shared secret, in hexadecimal.",
                                0, nullptr, nullptr, true, true);
  plat::BinaryParameter ticketParam("Ticket", "The ticket to present to the server, in hexadecimal.",
                                    0, nullptr, nullptr, true, true);

  bool s3Configured() { return s3Param.length() != 0; }

  bool ticketConfigured() { return ticketParam.length() != 0; }

}
