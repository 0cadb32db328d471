#ifndef LIBS_RFB_MESSAGES_H
#define LIBS_RFB_MESSAGES_H

namespace rfb {

  // Adds the RFB library's texts to the catalogue. Every source file of the
  // library that looks one up calls it from its static initialiser; only the
  // first call registers.
  void initMessages();

}

#endif
