#ifndef LIBS_RFBSEC_MESSAGES_H
#define LIBS_RFBSEC_MESSAGES_H

namespace rfbsec {

  // Adds the security types' texts; effective once, called before any of
  // them is looked up (the s3 and Ticket descriptions among them).
  void initMessages();

}

#endif
