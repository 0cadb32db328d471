/*
 * Lays fixed texts over a wrapped connection: a text set at construction is answered from here, a
 * null one is asked of the inner connection at each call.
 */
#include "lib1/io/NamedIo.h"

namespace io {

  NamedIo::NamedIo(Io* inner, IoHandler* handler, const char* peerEndpoint,
                   const char* peerAddress, const char* displayName,
                   const char* resolvedPeerEndpoint)
    : IoWrapper(inner, handler), peerEndpoint_(peerEndpoint), peerAddress_(peerAddress),
      displayName_(displayName), resolvedPeerEndpoint_(resolvedPeerEndpoint) {}

  const char* NamedIo::displayName() {
    return displayName_.isNull() ? inner->displayName() : displayName_.get();
  }

  const char* NamedIo::peerEndpoint() {
    return peerEndpoint_.isNull() ? inner->peerEndpoint() : peerEndpoint_.get();
  }

  const char* NamedIo::peerAddress() {
    return peerAddress_.isNull() ? inner->peerAddress() : peerAddress_.get();
  }

  const char* NamedIo::resolvedPeerEndpoint() {
    // Falls back to this object's own peerEndpoint(), so an endpoint set here also hides the inner
    // connection's resolved one.
    return resolvedPeerEndpoint_.isNull() ? peerEndpoint() : resolvedPeerEndpoint_.get();
  }

}
