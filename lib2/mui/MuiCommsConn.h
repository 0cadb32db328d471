#ifndef LIB2_MUI_MUICOMMSCONN_H
#define LIB2_MUI_MUICOMMSCONN_H

#include "lib1/io/Io.h"
#include "lib1/plat/DString.h"

#include <string>

namespace mui {

  class MuDialog;
  class MuElement;
  class MuiComms;
  class Mui;

  // One test program's connection to the channel: reads command lines and
  // answers each at once from the live dialogs.
  class MuiCommsConn : public io::IoHandler {
  public:
    // Lines this long or longer, before their line feed, are never commands.
    static const size_t maxLine = 1024;

    MuiCommsConn(io::Io* io, MuiComms* owner);
    ~MuiCommsConn() override;
    MuiCommsConn(const MuiCommsConn&) = delete;
    MuiCommsConn& operator=(const MuiCommsConn&) = delete;

    void ioReadable(io::Io* io) override;
    void ioShutdown(io::Io* io) override;

    // The dialog named by the address up to its first '.', and what follows
    // that '.' in rest (null without one).
    MuDialog* findDialog(const char* address, const char** rest);
    MuElement* findElement(const char* address);
    // "<path> (<type>)" for every element below element, depth first.
    void listElements(MuElement* element, plat::DString& out);
    // The reply to one command line, without its closing empty line.
    plat::DString answer(const std::string& line);

  private:
    void logCommand(const std::string& line);

    io::Io* io;
    MuiComms* owner;
    Mui* framework;
    // The rest of an over-long line is being skipped.
    bool discarding = false;
  };

}

#endif
