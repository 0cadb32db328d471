#ifndef LIBS_CMISC_CMODULESAVECONN_H
#define LIBS_CMISC_CMODULESAVECONN_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "libs/cmisc/CModuleCommand.h"

#include <memory>

namespace vwr { class CConnOptions; }

namespace cmisc {

  extern plat::BoolParameter useAddrBook;

  // Saving the session's connection from its toolbar and F8 menu: handed
  // to the address-book program over its local socket when that is
  // wanted, else, or when the hand-off fails, written to a connection file
  // the user chooses. Sessions a listener accepted offer no entries.
  class CModuleSaveConn : public CModuleCommand {
  public:
    // The windows, built on the toolkit: the toolkit half of this feature
    // installs the factory; the module makes its dialog on first use and
    // keeps it, so a second save opens where the first went.
    class Dialog {
    public:
      virtual ~Dialog() {}
      // Whether the stored password goes into the file; asked over the
      // session's window.
      virtual bool askIncludePassword() = 0;
      // Shown without a modal loop; it writes the file itself.
      virtual void showFor(const char* serverName, bool includePassword) = 0;
    };
    typedef Dialog* (*DialogFactory)(vwr::CSession* session);
    static void setDialogFactory(DialogFactory factory);

    explicit CModuleSaveConn(vwr::CSession* session);

    void connectionChanged(vwr::CConn* conn, bool created) override;
    void menuAction(ui::Menu::Item* item) override;

    // Falls back to the dialog when the address book cannot be reached or
    // started.
    void sendToAddressBook();
    // One message of a 2-byte big-endian length and the connection text,
    // password included, to a server of this user in the private runtime
    // directory; false with the reason otherwise.
    static bool writeToPipe(const char* path, const vwr::CConnOptions& options, plat::String* error);
    void askAndShowDialog();

    // The address book's socket in the runtime directory.
    static void socketPath(plat::DString& out);

    std::unique_ptr<Dialog> dialog;
  };

}

#endif
