/*
 * Names the engine "FileTransfer" and allows transfers and compression on every connection,
 * without looking at the one given.
 */
#ifndef LIBS_FT_CEXTENSION_H
#define LIBS_FT_CEXTENSION_H

#include "libs/ft/Extension.h"

namespace ft {

  // The viewer's "FileTransfer" engine.
  class CExtension : public Extension {
  public:
    const char* name() override { return "FileTransfer"; }
    bool transferAllowed(rfb::Connection*) override { return true; }
    bool compressionAllowed(rfb::Connection*) override { return true; }
  };

}

#endif
