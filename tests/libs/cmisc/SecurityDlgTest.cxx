/*
 * Walks the security dialog through its pages for given identity and encryption results.
 * setContents() picks the first page; Continue either moves on to the encryption question or
 * accepts, while Cancel or closing the window refuses. Whichever way it ends, the callback is
 * called once, and only when the timers run, so runTimers() comes before the checks on an Answer.
 */
#include "libs/cmisc/SecurityDlg.h"

#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuDialog.h"
#include "libs/cmisc/CModuleSecVerify.h"
#include "tests/libs/cmisc/ModuleFixture.h"

#include <string>

namespace {

  using V = cmisc::CModuleSecVerify;

  struct Answer : cmisc::SecurityDlg::Callback {
    void answered(bool a, bool d) override {
      calls++;
      accept = a;
      doNotWarn = d;
    }
    int calls = 0;
    bool accept = false, doNotWarn = false;
  };

  class SecurityDlg : public cmisctest::ModuleTest {
  protected:
    mui::MuElement* find(const char* path) { return dlg.getDialog()->findChild(path); }
    std::string text(const char* path) {
      mui::MuElement* e = find(path);
      return e && e->getLabel() ? e->getLabel() : "<none>";
    }
    std::string titleBar() { return static_cast<fake::Dialog*>(dlg.getDialog())->title; }
    void press(const char* button) {
      mui::MuElement* e = find((std::string("vlay.buttons.") + button).c_str());
      ASSERT_NE(nullptr, e) << button;
      e->notify(e, mui::MuElement::Activated);
    }

    // Declared before the dialog, which takes its address: members are destroyed in reverse order,
    // so the callback outlives the dialog that may call it.
    Answer answer;
    cmisc::SecurityDlg dlg{&answer, nullptr};
  };

  TEST_F(SecurityDlg, UnknownServerOnAnUnencryptedChannelAsksTwice) {
    // Both results need the user's consent, so it takes two presses of Continue: the first only
    // changes the page, the second accepts.
    dlg.setContents(V::IdUnknown, V::EncAsk, "01-02", "Alpha bravo charlie.", "host:5900", nullptr);
    EXPECT_TRUE(dlg.getDialog()->isShown());
    EXPECT_EQ("SecurityDlg", std::string(dlg.getDialog()->getName()));
    EXPECT_EQ("Zor Viewer - Identity check", titleBar());
    EXPECT_EQ("Zor Server not recognized", text("hframe.hlay.header"));
    EXPECT_EQ("host:5900", text("vlay.iframe.vlay.server.item"));
    EXPECT_EQ("Alpha bravo charlie.", text("vlay.iframe.vlay.catch.item"));
    EXPECT_EQ("01-02", text("vlay.iframe.vlay.sig.item"));
    EXPECT_FALSE(find("vlay.cframe")->isShown());
    // The refusing button has the focus when the dialog opens.
    EXPECT_TRUE(fake::peer(find("vlay.buttons.cancel"))->focused);

    press("continue");
    EXPECT_EQ(cmisc::SecurityDlg::EncryptionPage, dlg.getPage());
    EXPECT_EQ("Zor Viewer - Encryption", titleBar());
    EXPECT_EQ("Unencrypted connection", text("hframe.hlay.header"));
    // The row with the catchphrase belongs to the identity page and is gone on this one.
    EXPECT_EQ("<none>", text("vlay.iframe.vlay.catch.item"));
    EXPECT_TRUE(find("vlay.cframe")->isShown());
    // The box exists to be passed on: its state arrives in the callback as doNotWarn.
    static_cast<fake::Check*>(find("vlay.cframe.warn"))->click();
    press("continue");
    EXPECT_FALSE(dlg.getDialog()->isShown());
    EXPECT_EQ(0, answer.calls);
    runTimers();
    EXPECT_EQ(1, answer.calls);
    EXPECT_TRUE(answer.accept);
    EXPECT_TRUE(answer.doNotWarn);
  }

  TEST_F(SecurityDlg, RefusalsOnEitherPage) {
    // continues is the number of Continue presses before the refusal. The second case uses one, to
    // get past the identity page and refuse on the encryption page.
    struct Case { int identity, encryption, continues; bool closeByWindowManager; };
    for (const Case& c : {Case{V::IdMismatch, V::EncEncrypted, 0, false},
                          Case{V::IdUnknown, V::EncAsk, 1, false},
                          Case{V::IdMatch, V::EncAsk, 0, true}}) {
      Answer a;
      cmisc::SecurityDlg d(&a, nullptr);
      d.setContents(c.identity, c.encryption, nullptr, nullptr, "host:5900", nullptr);
      for (int i = 0; i < c.continues; i++) {
        mui::MuElement* e = d.getDialog()->findChild("vlay.buttons.continue");
        e->notify(e, mui::MuElement::Activated);
      }
      if (c.closeByWindowManager) {
        // A close by the window manager is reported to the dialog itself, not to a button, and
        // must count as a refusal too.
        d.getDialog()->notify(d.getDialog(), mui::MuElement::CloseRequest);
      } else {
        mui::MuElement* e = d.getDialog()->findChild("vlay.buttons.cancel");
        e->notify(e, mui::MuElement::Activated);
      }
      runTimers();
      EXPECT_EQ(1, a.calls);
      EXPECT_FALSE(a.accept);
      EXPECT_EQ(cmisc::SecurityDlg::Refused, d.getPage());
    }
  }

  TEST_F(SecurityDlg, PagesByResult) {
    // row is a path whose label tells the pages apart, and warn says whether the frame with the
    // warning box is shown.
    struct Case { int identity; const char* header; const char* row; const char* rowText; bool warn; };
    for (const Case& c : {Case{V::IdDuplicate, "Duplicate Zor Server identity", "vlay.iframe.vlay.matching.item", "other:1", false},
                          Case{V::IdMismatch, "Zor Server identity check failed", "vlay.iframe.vlay.catch.label", "New catchphrase:", false},
                          Case{V::IdGone, "Zor Server identity check failed", "vlay.iframe.vlay.server.label", "Zor Server:", false},
                          Case{V::IdArd, "Insecure, unencrypted connection", "vlay.iframe.vlay.server.label", "Apple Screen Sharing:", true}}) {
      Answer a;
      cmisc::SecurityDlg d(&a, nullptr);
      // All cases pass an encrypted channel, yet IdArd still shows the warning frame: there the
      // identity result alone decides it.
      d.setContents(c.identity, V::EncEncrypted, "s", "p", "host:5900", "other:1");
      // Names the case in a failure message, as all of them share the checks below.
      SCOPED_TRACE(c.header);
      EXPECT_EQ(c.header, std::string(d.getDialog()->findChild("hframe.hlay.header")->getLabel()));
      mui::MuElement* row = d.getDialog()->findChild(c.row);
      ASSERT_NE(nullptr, row);
      EXPECT_EQ(c.rowText, std::string(row->getLabel()));
      EXPECT_EQ(c.warn, d.getDialog()->findChild("vlay.cframe")->isShown());
      // An encrypted channel: Continue accepts at once.
      mui::MuElement* e = d.getDialog()->findChild("vlay.buttons.continue");
      e->notify(e, mui::MuElement::Activated);
      runTimers();
      EXPECT_TRUE(a.accept);
      // Nobody ticked the box, so it stays false even in the case that shows it.
      EXPECT_FALSE(a.doNotWarn);
    }
  }

}
