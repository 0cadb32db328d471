/*
 * Turns "pointer" and "key" messages from control connections into input events on one target. The
 * readers map is the master list: a change to it goes to the open channels at once, and a new
 * connection is given what the map holds. Connections enter and leave conns by themselves, in
 * their constructor and destructor, so the code here only walks that list.
 */
#include "libs/vwr/CtrlComms.h"

#include "lib1/io/Io.h"
#include "lib1/plat/LogWriter.h"
#include "libs/rfb/InputHandler.h"
#include "libs/vwr/CtrlCommsConn.h"

#include <cstring>

namespace {

  plat::LogWriter vlog("CtrlComms");

}

namespace vwr {

  CtrlComms::CtrlComms(rfb::InputHandler* target_, const rfb::Point& desktopSize_)
    : target(target_), desktopSize(desktopSize_) {
    // conns is still empty here, so these two calls only fill the map that later connections are
    // served from.
    addReader("key", this);
    addReader("pointer", this);
  }

  // Each deleted connection erases itself from conns, which is what ends this loop.
  CtrlComms::~CtrlComms() {
    while (!conns.empty()) delete conns.back();
    readers.clear();
  }

  // The map keeps one reader per name, so a second reader under the same name replaces the first
  // for later connections.
  void CtrlComms::addReader(const char* name, io::MsgIpc::Reader* reader) {
    readers[name] = reader;
    for (CtrlCommsConn* conn : conns) conn->channel.addReader(name, reader);
  }

  void CtrlComms::removeReaderByName(const char* name) {
    readers.erase(name);
    for (CtrlCommsConn* conn : conns) conn->channel.removeReaderByName(name);
  }

  void CtrlComms::ioConnected(io::Io* io) {
    vlog.info("connected: %s", io->displayName());
    CtrlCommsConn* conn;
    // When the constructor throws, io still belongs to this function, so it has to be shut down
    // here. On success the connection has already put itself into conns.
    try {
      conn = new CtrlCommsConn(io, this);
    } catch (plat::Exception& e) {
      vlog.error("%s", e.str());
      io->shutdown(false, false);
      return;
    }
    for (auto& entry : readers) conn->channel.addReader(entry.first.c_str(), entry.second);
  }

  // Fields are read in full before anything happens, so that a message
  // that arrives in pieces is acted on once, when it is complete.
  bool CtrlComms::readMsg(const char* name, rdr::InStream* in, io::MsgIpc*) {
    if (strcmp(name, "pointer") == 0) {
      int x = in->readS32();
      int y = in->readS32();
      int mask = in->readU8();
      // Negative values count back from the far edge: with a desktop 1920 wide, x = -1 becomes
      // 1919. The size is looked up now, so a resize between messages is taken into account.
      if (x < 0) x += desktopSize.x;
      if (y < 0) y += desktopSize.y;
      target->pointerEvent(rfb::Point(x, y), mask, false);
    } else if (strcmp(name, "key") == 0) {
      // Any byte other than zero means pressed.
      bool down = in->readU8() != 0;
      uint32_t keysym = in->readU32();
      target->keyEvent(keysym, down);
    }
    return true;
  }

}
