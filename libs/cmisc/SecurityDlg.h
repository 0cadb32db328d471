/*
 * Declares a window that puts up to two questions to the user and reports one answer. setContents
 * supplies everything for both pages at once, and the results and texts stay in members because
 * the encryption page may be filled long after that call has returned. One dialog and one set of
 * elements serve both pages, while page records how far the question has got.
 */
#ifndef LIBS_CMISC_SECURITYDLG_H
#define LIBS_CMISC_SECURITYDLG_H

#include "lib1/plat/String.h"
#include "lib1/plat/Timer.h"
#include "lib2/mui/MuElement.h"
#include "lib2/mui/MuGeometry.h"

#include <memory>
#include <vector>

namespace mui {
  class MuButtonBar;
  class MuCheck;
  class MuDialog;
  class MuFrame;
  class MuImage;
  class MuLabelledItem;
  class MuLayout;
  class MuStatic;
}

namespace cmisc {

  // The question about a server's identity and an unencrypted channel: an
  // identity page, then an encryption page, each continued or cancelled.
  // It answers once, from a zero-delay timer, so that the receiver may
  // delete it.
  class SecurityDlg : public mui::MuObserver, public plat::Timer::Callback {
  public:
    class Callback {
    public:
      virtual void answered(bool accept, bool doNotWarn) = 0;
      virtual ~Callback() {}
    };

    enum Page { Start = 0, IdentityPage = 1, EncryptionPage = 2, Accepted = 3, Refused = 4 };

    SecurityDlg(Callback* callback, void* parentWindow);
    ~SecurityDlg() override;
    SecurityDlg(const SecurityDlg&) = delete;
    SecurityDlg& operator=(const SecurityDlg&) = delete;

    // Texts may be null. Shows the first page that applies.
    void setContents(int identityResult, int encryptionResult, const char* signature,
                     const char* catchphrase, const char* serverName, const char* matchingName);

    void activated(mui::MuElement* element) override;
    void closed(mui::MuDialog* dialog) override;
    bool timerExpired(plat::Timer* timer) override;

    mui::MuDialog* getDialog() const { return dialog.get(); }
    int getPage() const { return page; }

  private:
    // Row only borrows its three strings, so they have to stay valid while showPage uses them.
    struct Row {
      const char* name;
      const char* captionKey;
      const char* value;
    };
    void advance();
    void showIdentityPage();
    void showEncryptionPage();
    void showPage(const char* titleBarKey, const char* headerKey, const char* image,
                  mui::MuColour colour, const char* titleKey, const char* messageKey,
                  const std::vector<Row>& rows, bool warnShown);
    void setHeader(const char* text, const char* image, mui::MuColour colour);
    void fitWidth();

    // A plain pointer that owns nothing, so the receiver has to live until it has been answered.
    Callback* callback;
    int identityResult = 0;
    int encryptionResult = 0;
    plat::String signature, catchphrase, serverName, matchingName;
    int page = Start;
    std::unique_ptr<mui::MuDialog> dialog;
    // The plain element pointers below have no initial value here, unlike page and the two
    // results, so they mean something only once the constructor has set them.
    mui::MuFrame* headerFrame;
    mui::MuImage* icon;
    mui::MuStatic* header;
    mui::MuStatic* title;
    mui::MuLayout* rowsLayout;
    mui::MuStatic* message;
    mui::MuFrame* warnFrame;
    mui::MuCheck* warn;
    // Members are destroyed in reverse order of declaration, so rows and buttons go before the
    // dialog.
    std::vector<std::unique_ptr<mui::MuLabelledItem>> rows;
    std::unique_ptr<mui::MuButtonBar> buttons;
    plat::Timer timer;
  };

}

#endif
