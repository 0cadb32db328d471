#ifndef LIBS_RFB_CCONNCALLBACK_H
#define LIBS_RFB_CCONNCALLBACK_H

#include "lib2/rfb/Rect.h"
#include "libs/rfb/ConnCallback.h"

#include <memory>
#include <vector>

namespace rfb {

  class CAuthFactory;
  class CCipherFactory;
  class CSecTypeFactory;
  class Cursor;
  class IdList;
  class ManagedColourMap;
  class PixelFormat;
  class RenderingHandler;

  // What a client connection reports to the session and asks of it.
  class CConnCallback : public ConnCallback {
  public:
    // The shared flag of ClientInit.
    virtual bool getShared(Connection*) { return true; }
    virtual void serverInit(Connection*) {}
    virtual void setDesktopSize(Connection*, const Point&) {}
    virtual void setPixelFormat(Connection*, const PixelFormat&) {}
    virtual void setDesktopName(Connection*, const char*) {}
    virtual void bell(Connection*) {}
    virtual void beginRect(Connection*, const Rect&, int /*encoding*/) {}
    virtual void endRect(Connection*, const Rect&, int /*encoding*/) {}
    // offset: the destination's top-left minus the source's.
    virtual void copyRect(Connection*, const Rect&, const Point& /*offset*/) {}
    virtual void framebufferUpdateStart(Connection*) {}
    virtual void framebufferUpdateEnd(Connection*) {}
    virtual void setColourMapEntries(Connection*, int /*first*/, int /*count*/) {}
    // None when the server's cursor has no visible pixel.
    virtual void setCursor(Connection*, const std::shared_ptr<Cursor>&) {}
    // Null: the connection keeps no colour map.
    virtual ManagedColourMap* getColourMap(Connection*) { return nullptr; }
    virtual RenderingHandler* getRenderingHandler(Connection*, const Rect&) { return nullptr; }
    virtual CSecTypeFactory* getSecTypeFactory(Connection*) { return nullptr; }
    virtual CCipherFactory* getCipherFactory(Connection*) { return nullptr; }
    virtual CAuthFactory* getAuthFactory(Connection*) { return nullptr; }
    // clientOrder: the client's order decides the choice, not the server's.
    virtual void getSecTypes(Connection*, IdList& /*types*/, bool& /*clientOrder*/) {}
    virtual void getCipherSuites(Connection*, IdList& /*suites*/, uint8_t& /*flags*/) {}
    // Most wanted first.
    virtual void getAuthMethods(Connection*, std::vector<uint32_t>& /*methods*/) {}
  };

}

#endif
