#ifndef LIBS_CMISC_OPTIONSCONNECTION_H
#define LIBS_CMISC_OPTIONSCONNECTION_H

#include "lib1/plat/String.h"
#include "lib2/mui/MuConfigDialog.h"

namespace mui {
  class MuCheck;
  class MuChoice;
  class MuEdit;
}
namespace vwr { class CConnOptions; }

namespace cmisc {

  // The connection page: single sign-on and the proxy, which the page
  // writes itself (none, the environment's, or one given by hand).
  class OptionsConnection : public mui::MuConfigSection {
  public:
    OptionsConnection(mui::MuConfigDialog* dialog, vwr::CConnOptions* options);

    void changed(mui::MuElement* element) override;
    void refresh() override;
    // A proxy given by hand must be one the connector takes.
    bool validate() override;

    bool hasProxy() const { return disable != nullptr; }
    mui::MuCheck* getDisable() const { return disable; }
    mui::MuCheck* getSystem() const { return system; }
    mui::MuCheck* getManual() const { return manual; }
    mui::MuEdit* getServer() const { return server; }
    mui::MuChoice* getType() const { return type; }
    mui::MuEdit* getUserName() const { return userName; }
    mui::MuEdit* getPassword() const { return password; }

  private:
    void enableManual();
    bool isProxyControl(mui::MuElement* element) const;
    void takeCredentialsFromServer();
    void showUserOfServer(const char* address);
    // Whether the server field changed as one typing on at its end after
    // the user information moved out: a key typed there, or keys deleted
    // there that leave some of what was typed since, or take back the one
    // key typed since (a slip).
    bool typingOnAfterMove() const;
    void forgetMovedUserInfo();
    // The type chosen: 0 HTTP CONNECT, 1 SOCKS.
    int choice() const;

    vwr::CConnOptions* options;
    mui::MuCheck* disable = nullptr;
    mui::MuCheck* system = nullptr;
    mui::MuCheck* manual = nullptr;
    mui::MuEdit* server = nullptr;
    mui::MuChoice* type = nullptr;
    mui::MuEdit* userName = nullptr;
    mui::MuEdit* password = nullptr;
    // The user information last moved out of the server field as typed
    // (password included, escapes as written), while the user goes on
    // typing at its end: a later '@' shows the password was not yet whole.
    // Any other edit of the field forgets it, so that credentials typed or
    // pasted over it are taken as they stand.
    plat::String movedUserInfo;
    plat::WipeOnExit wipeMoved{movedUserInfo};
    // The server field's text after its last change while movedUserInfo
    // is kept (it may hold a password being typed), and its length when
    // the user information moved out.
    plat::String serverShown;
    plat::WipeOnExit wipeShown{serverShown};
    size_t shownAtMove = 0;
    // Whether more than one key stood typed after the move at some time:
    // taken back then, it was an address given up, not a slip.
    bool typedPastSlip = false;
    // Whether the user and password fields hold what the server field
    // gave, not what was typed into them: they follow the address then.
    bool fieldsFromServer = false;
    // Whether the user field shows the user of an address that holds no
    // password, which the server field keeps.
    bool userFromServer = false;
  };

}

#endif
