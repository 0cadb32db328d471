/*
 * Drives the new connection window by handing keys and notifications straight to its elements,
 * then compares the selected row, the box text, the pop-up and the state of the fake widgets. The
 * fixture registers the features the window works with, and open() writes the recent hosts before
 * it starts a session, so the list is filled from them. Besides the list keys, the tests cover the
 * encryption choice, the connecting state, closing by Escape and the way to the options dialog.
 */
#include "libs/cmisc/desktop/CModuleNewConnDlg.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib2/mui/MuAnimation.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "libs/cmisc/CModuleOptionsDlg.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

#include "tests/lib2/mui/FakeBackend.h"
#include "tests/libs/cmisc/FeatureSession.h"

#include <gtest/gtest.h>

#include <string>

// The window over the fake back-end: what its elements show and how the
// server box's keys move over the list.

namespace {

  // These are X11 keysyms, the codes handleKey() takes.
  const uint32_t keyUp = 0xFF52, keyDown = 0xFF54, keyDelete = 0xFFFF, keyEscape = 0xFF1B;

  struct NewConnWindow : public cmisc::test::FeatureSession {
    // The options feature is made before the new connection feature, which takes a pointer to it.
    // featuresMade() comes last, once all three are registered.
    NewConnWindow() {
      new cmisc::CFeatureTcpConnect(&mgr);
      options = new cmisc::CFeatureOptionsDlg(&mgr);
      new cmisc::CFeatureNewConnDlg(&mgr, options, nullptr);
      featuresMade();
    }
    // The windows go while the back-end is still there.
    ~NewConnWindow() override {
      // Members of this class, dialogs among them, are destroyed before the base that holds the
      // session. Left to the base, the session would take its windows down with no back-end behind
      // them. A test that never opened a session has nothing to end.
      if (!session) return;
      mgr.addSession(session.get(), false);
      session.reset();
    }
    // The file must be there before the session starts, because the window comes up with its hosts
    // already listed.
    cmisc::CModuleNewConnDlg& open(const std::string& recentHosts) {
      dir.write("recent_hosts", recentHosts);
      newSession().start(nullptr, true);
      return *static_cast<cmisc::CModuleNewConnDlg*>(session->newConnDlg);
    }
    // The path runs through the nested layouts, as in "lyt1.btnLyt.options". An element of another
    // type than T comes back as null.
    template <class T> static T* find(cmisc::CModuleNewConnDlg& w, const char* path) {
      return dynamic_cast<T*>(w.getDialog()->findChild(path));
    }
    static std::string value(cmisc::CModuleNewConnDlg& w) {
      return w.getServerBox()->getText().get();
    }
    static bool popupShown(cmisc::CModuleNewConnDlg& w) {
      return w.getServerBox()->getPopup()->isShown();
    }

    fake::Backend dialogs;
    cmisc::CFeatureOptionsDlg* options;
  };

}

// With two hosts the list has three rows: the heading at 0, alpha at 1 and beta at 2. The heading
// has no text in column 1, where a host row keeps its name.
TEST_F(NewConnWindow, UpDownAndDeleteMoveOverTheRowsBelowTheHeader) {
  cmisc::CModuleNewConnDlg& w = open("alpha\nbeta\n");
  mui::MuSuperbox* box = w.getServerBox();
  ASSERT_EQ(3, w.getList()->rowCount());
  EXPECT_STREQ("Recent", w.getList()->cellText(0, 0));
  EXPECT_EQ(nullptr, w.getList()->cellText(0, 1));
  EXPECT_STREQ("tcpConnect", w.getList()->cellText(1, 0));
  EXPECT_STREQ("alpha", w.getList()->cellText(1, 1));
  EXPECT_TRUE(w.isHeadingRow(w.getList(), 0));
  EXPECT_FALSE(w.isRowSelectable(w.getList(), 0));
  // The first recent host is preselected.
  EXPECT_EQ(1, w.selectedRow());
  EXPECT_EQ("alpha", value(w));

  // Up with nothing selected opens the pop-up and selects nothing.
  w.selectRow(-1);
  EXPECT_FALSE(popupShown(w));
  EXPECT_TRUE(box->handleKey(keyUp));
  EXPECT_TRUE(popupShown(w));
  EXPECT_EQ(-1, w.selectedRow());

  // Each step starts from the row the one before it left, so the order matters. The pop-up is
  // already open and nothing is selected, so Down goes from -1 to 1, skipping row 0, then to 2,
  // where it stops.
  struct Step {
    uint32_t key;
    int row;
    const char* box;
  } steps[] = {
    {keyDown, 1, "alpha"},  // past the header
    {keyDown, 2, "beta"},
    {keyDown, 2, "beta"},   // the last row stays
    {keyUp, 1, "alpha"},
    {keyUp, 1, "alpha"},    // the header above is never selected
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(box->handleKey(s.key));
    EXPECT_EQ(s.row, w.selectedRow());
    EXPECT_EQ(s.box, value(w));
  }

  // Delete only edits the text while the pop-up is hidden.
  box->setPopupShown(false);
  EXPECT_FALSE(box->handleKey(keyDelete));
  EXPECT_EQ("alpha\nbeta\n", recentHosts());
  // Over the shown pop-up it also forgets the selected host.
  box->setPopupShown(true);
  // The return value is the same as with the pop-up hidden, so only the hosts file and the list
  // show the difference: alpha is gone, and the heading and beta are left.
  EXPECT_FALSE(box->handleKey(keyDelete));
  EXPECT_EQ("beta\n", recentHosts());
  EXPECT_EQ(2, w.getList()->rowCount());
}

// A policy value sets the choice and locks it, while a preference sets it and leaves it open to
// the user. applyOptions() carries a changed option to the window, so it follows each change.
TEST_F(NewConnWindow, EncryptionFollowsTheOptionAndOnlyAPolicyLocksIt) {
  cmisc::CModuleNewConnDlg& w = open("");
  mui::MuChoice* enc = find<mui::MuChoice>(w, "lyt1.enc");
  ASSERT_NE(nullptr, enc);
  EXPECT_EQ(5, enc->itemCount());
  EXPECT_EQ(
    "Configure encryption settings:\n"
    "  Let Zor Server choose: Use Zor Server's encryption preference\n"
    "  Always maximum: Support only maximum-strength encryption\n"
    "  Always on: Do not support unencrypted connections\n"
    "  Prefer on: Use an encrypted connection if possible\n"
    "  Prefer off: Use an unencrypted connection if possible\n",
    fake::peer(enc)->tooltip);

  plat::EnumParameter& option = session->options.encryption;
  option.setInt(2, plat::PolicyPriority);
  session->applyOptions();
  EXPECT_EQ(2, w.getEncryptionIndex());
  EXPECT_TRUE(enc->isLocked());

  // Clears the value at the priority it was set with, so that the preference of 4 takes effect.
  option.unset(plat::PolicyPriority);
  option.setInt(4, plat::PreferencePriority);
  session->applyOptions();
  EXPECT_EQ(4, w.getEncryptionIndex());
  EXPECT_FALSE(enc->isLocked());
}

// The button row and the connecting row take turns, and one of them is shown at a time. Connecting
// also disables the server box and the encryption choice and moves the focus to the connecting
// row; the end of it gives the focus back to the server box.
TEST_F(NewConnWindow, ConnectingSwapsTheButtonRowForTheSpinnerAndStop) {
  cmisc::CModuleNewConnDlg& w = open("");
  ASSERT_TRUE(w.isShown());
  auto* btnLyt = find<mui::MuLayout>(w, "lyt1.btnLyt");
  auto* connLyt = find<mui::MuLayout>(w, "lyt1.connLyt");
  auto* status = find<mui::MuStatic>(w, "lyt1.connLyt.connStatic");
  auto* spinner = find<mui::MuImage>(w, "lyt1.connLyt.spinner");
  // Checks the four lookups together, since each pointer is dereferenced below.
  ASSERT_TRUE(btnLyt && connLyt && status && spinner);
  EXPECT_FALSE(connLyt->isShown());

  w.setConnecting(true);
  EXPECT_FALSE(btnLyt->isShown());
  EXPECT_TRUE(connLyt->isShown());
  EXPECT_TRUE(fake::peer(connLyt)->focused);
  EXPECT_EQ(mui::MuElement::Disabled, w.getServerBox()->getFlags());
  EXPECT_EQ(mui::MuElement::Disabled, find<mui::MuChoice>(w, "lyt1.enc")->getFlags());
  EXPECT_STREQ("Connecting...", status->getLabel());
  EXPECT_TRUE(spinner->isShown());

  w.setStatusText("Authenticating");
  EXPECT_STREQ("Authenticating", status->getLabel());
  // Null brings back the default text instead of leaving the label blank.
  w.setStatusText(nullptr);
  EXPECT_STREQ("Connecting...", status->getLabel());

  // Cleared by hand, because a flag left over from before would let the later check pass without
  // the focus having been given back.
  fake::peer(w.getServerBox())->focused = false;
  w.setConnecting(false);
  EXPECT_TRUE(btnLyt->isShown());
  EXPECT_FALSE(connLyt->isShown());
  EXPECT_TRUE(fake::peer(w.getServerBox())->focused);
  EXPECT_EQ(0u, w.getServerBox()->getFlags());
  EXPECT_FALSE(spinner->isShown());
}

// Escape works in two stages. The box takes it while the pop-up is shown; otherwise it returns
// false, and the same key given to the dialog closes the window. The owner hears of it later, so
// the last check waits.
TEST_F(NewConnWindow, EscapeWithThePopupHiddenClosesTheSession) {
  cmisc::CModuleNewConnDlg& w = open("alpha\n");
  // Shown, Escape only hides the pop-up.
  w.getServerBox()->setPopupShown(true);
  EXPECT_TRUE(w.getServerBox()->handleKey(keyEscape));
  EXPECT_FALSE(popupShown(w));
  EXPECT_TRUE(w.isShown());

  EXPECT_FALSE(w.getServerBox()->handleKey(keyEscape));
  EXPECT_TRUE(w.getDialog()->handleKey(keyEscape));
  EXPECT_FALSE(w.isShown());
  // The connection closes and the session asks its owner to end it.
  EXPECT_TRUE(waitUntil([this] { return owner.closed; }));
}

// The options dialog belongs to another module, reached through the feature pointer the fixture
// kept. That module has no controller until the button is activated, and opening its dialog leaves
// this window shown.
TEST_F(NewConnWindow, OptionsOpensTheSessionsOptionsDialog) {
  cmisc::CModuleNewConnDlg& w = open("alpha\n");
  auto* module = static_cast<cmisc::CModuleOptionsDlg*>(options->findModule(session.get()));
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(nullptr, module->getController());
  // What the button's widget tells the window when it is pressed.
  auto* button = find<mui::MuButton>(w, "lyt1.btnLyt.options");
  ASSERT_NE(nullptr, button);
  button->notify(button, mui::MuElement::Activated);
  ASSERT_NE(nullptr, module->getController());
  mui::MuDialog* shown = module->getController()->getDialog()->getDialog();
  EXPECT_TRUE(shown->isShown());
  EXPECT_TRUE(w.isShown());
}
