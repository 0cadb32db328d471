#ifndef LIBS_CMISC_PASSWDDLG_H
#define LIBS_CMISC_PASSWDDLG_H

#include "lib1/plat/Timer.h"
#include "lib2/mui/MuElement.h"

#include <memory>

namespace mui {
  class MuButtonBar;
  class MuDialog;
  class MuEdit;
  class MuLabelledItem;
  class MuLayout;
  class MuStatic;
}

namespace cmisc {

  // The user-name and password window. It answers once, from a zero-delay
  // timer after the button or close that ended it, so that the receiver
  // may delete it. Its texts are never logged or copied.
  class PasswdDlg : public mui::MuObserver, public plat::Timer::Callback {
  public:
    class Callback {
    public:
      // user and password: null for a field that was not asked for. The
      // password buffer is wiped when the call returns.
      virtual void answered(bool ok, const char* user, const char* password) = 0;
      virtual ~Callback() {}
    };

    PasswdDlg(Callback* callback, const char* title, void* parentWindow);
    ~PasswdDlg() override;
    PasswdDlg(const PasswdDlg&) = delete;
    PasswdDlg& operator=(const PasswdDlg&) = delete;

    // Fills and shows the window. user: null when no user name is asked.
    void setDetails(const char* serverCaption, const char* server, const char* user,
                    bool wantPassword, const char* catchphrase, const char* signature);

    void activated(mui::MuElement* element) override;
    void closed(mui::MuDialog* dialog) override;
    bool timerExpired(plat::Timer* timer) override;

    mui::MuDialog* getDialog() const { return dialog.get(); }

  private:
    void finish(bool accepted);

    Callback* callback;
    std::unique_ptr<mui::MuDialog> dialog;
    mui::MuLayout* mainLayout;
    std::unique_ptr<mui::MuLabelledItem> serverRow;
    mui::MuEdit* userEdit;
    mui::MuEdit* passwdEdit;
    mui::MuLayout* extraLayout;
    mui::MuStatic* separator;
    std::unique_ptr<mui::MuLabelledItem> catchphraseRow;
    std::unique_ptr<mui::MuLabelledItem> signatureRow;
    std::unique_ptr<mui::MuButtonBar> buttons;
    plat::Timer timer;
    bool ok = false;
  };

}

#endif
