#ifndef LIBS_CMISC_CMODULEUSERPASSWD_H
#define LIBS_CMISC_CMODULEUSERPASSWD_H

#include "libs/rfbsec/CAuthUserPasswd.h"
#include "libs/rfbsec/UserPasswdPrompt.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"

namespace cmisc {

  // The service features that ask for a session's credential prompt.
  class CFeatureUserPasswd : public vwr::CFeature {
  public:
    using vwr::CFeature::CFeature;
    // Null when the session has no module of this feature.
    virtual rfbsec::UserPasswdPrompt* getUserPasswdPrompt(vwr::CSession* session) = 0;
  };

  // Gives every session the password window and the prompt that uses it.
  class CFeatureUserPasswdGax : public CFeatureUserPasswd {
  public:
    explicit CFeatureUserPasswdGax(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
    rfbsec::UserPasswdPrompt* getUserPasswdPrompt(vwr::CSession* session) override;
  };

  // The session's credential prompt: answers at once from the stored user
  // name and password, else asks in the password window. The session offers
  // the user-and-password authentication method while it has the module.
  class CModuleUserPasswd : public vwr::CModule, public rfbsec::UserPasswdPrompt {
  public:
    // The window service.
    class Dlg {
    public:
      // user: null when no user name is asked.
      virtual void ask(const char* user, bool wantPassword, const char* catchphrase,
                       const char* signature) = 0;
      virtual void spare() {}
      virtual ~Dlg() {}
    };

    explicit CModuleUserPasswd(vwr::CSession* session);

    void getUserPasswd(bool wantUser, bool wantPasswd,
                       rfbsec::UserPasswdPromptCallback* callback) override;
    void cancel(rfbsec::UserPasswdPromptCallback* callback) override;
    void connectionChanged(vwr::CConn* conn, bool created) override;
    // The window's answer; the password is wiped by the caller.
    void promptDone(bool ok, const char* user, const char* password);

    Dlg* dlg = nullptr;

  private:
    rfbsec::CAuthUserPasswdFactory factory;
    rfbsec::UserPasswdPromptCallback* callback = nullptr;
  };

}

#endif
