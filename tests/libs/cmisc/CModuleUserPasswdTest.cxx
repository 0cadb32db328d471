/*
 * Checks how a connection gets its user name and password: the prompt answers from the session's
 * options where it can, and otherwise opens the password dialog and answers later. The fixture
 * enables the feature, adds the session and takes the prompt and the dialog module from them.
 * Tests then ask through prompt, play the user with answer() and read the outcome from a
 * Requester, which has to live until the answer has come.
 */
#include "libs/cmisc/CModuleUserPasswd.h"

#include "lib2/crypto/standalone/PasswordObfuscation.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuDialog.h"
#include "libs/cmisc/CModulePasswdDlg.h"
#include "libs/rfb/ConnClose.h"
#include "libs/vwr/CFeatureMgr.h"
#include "tests/libs/cmisc/ModuleFixture.h"

#include <string>
#include <vector>

namespace {

  struct Requester : rfbsec::UserPasswdPromptCallback {
    int calls = 0;
    std::string user, password;
    bool hadPassword = false;
    // A std::string cannot take a null pointer, so null becomes empty here; hadPassword keeps a
    // missing password apart from an empty one.
    void gotUserPasswd(const char* u, const char* p) override {
      calls++;
      user = u ? u : "";
      hadPassword = p != nullptr;
      password = p ? p : "";
    }
  };

  class CModuleUserPasswd : public cmisctest::ModuleTest {
  protected:
    // The order counts: the feature must be in mgr and enabled before addSession() gives the
    // session its modules. The dialog module is expected first among them; at(0) throws if there
    // is none, and the cast gives null if another module is there.
    CModuleUserPasswd() {
      feature = new cmisc::CFeatureUserPasswdGax(&mgr);
      mgr.enableAll(true);
      mgr.addSession(&session, true);
      prompt = feature->getUserPasswdPrompt(&session);
      window = dynamic_cast<cmisc::CModulePasswdDlg*>(session.modules.at(0));
    }
    // Takes the session out while both it and mgr still exist; mgr is destroyed after this body,
    // the session later still with the base class.
    ~CModuleUserPasswd() override { mgr.addSession(&session, false); }

    // Needs an open dialog. The timers run at the end, so that an answer put off to a timer has
    // arrived when the test looks.
    void answer(bool ok, const char* password) {
      mui::MuDialog* dialog = window->getWindow()->getDialog();
      static_cast<fake::Edit*>(dialog->findChild("main.pedit"))->text = password;
      mui::MuElement* button = dialog->findChild(ok ? "main.buttons.ok" : "main.buttons.cancel");
      button->notify(button, mui::MuElement::Activated);
      runTimers();
    }

    vwr::CFeatureMgr mgr;
    cmisc::CFeatureUserPasswdGax* feature;
    rfbsec::UserPasswdPrompt* prompt;
    cmisc::CModulePasswdDlg* window;
  };

}

TEST_F(CModuleUserPasswd, AStoredPasswordAnswersAtOnce) {
  crypto::obfuscatePassword(session.options.password, "kept");
  Requester requester;
  // The first flag asks for a user name, the second for a password. With a stored password the
  // answer comes within this call and no window opens.
  prompt->getUserPasswd(false, true, &requester);
  EXPECT_EQ(requester.calls, 1);
  EXPECT_EQ(requester.password, "kept");
  EXPECT_EQ(window->getWindow(), nullptr);
}

TEST_F(CModuleUserPasswd, OkKeepsThePasswordObfuscatedAndAnswers) {
  ASSERT_NE(window, nullptr);
  Requester requester;
  prompt->getUserPasswd(false, true, &requester);
  // getUserPasswd() returns while the dialog is still open; the answer only follows the button.
  EXPECT_EQ(requester.calls, 0);
  ASSERT_NE(window->getWindow(), nullptr);
  EXPECT_NE(shownDialog("PasswdDlg"), nullptr);
  EXPECT_EQ(shownDialog("PasswdDlg")->title, "Zor Viewer - Authentication");

  answer(true, "typed");
  EXPECT_EQ(requester.calls, 1);
  EXPECT_EQ(requester.password, "typed");
  EXPECT_EQ(window->getWindow(), nullptr);
  // Stored for the next connection of this session, only obfuscated.
  std::string raw(reinterpret_cast<const char*>(session.options.password.data()),
                  session.options.password.length());
  EXPECT_EQ(raw.find("typed"), std::string::npos);
  EXPECT_STREQ(crypto::deobfuscatePassword(session.options.password).get(), "typed");

  // The stored password now answers without the user, so answer() is not called again.
  Requester again;
  prompt->getUserPasswd(false, true, &again);
  EXPECT_EQ(again.password, "typed");
}

TEST_F(CModuleUserPasswd, AConnectionChangeTakesTheWindowAwayUnanswered) {
  Requester requester;
  prompt->getUserPasswd(false, true, &requester);
  ASSERT_NE(window->getWindow(), nullptr);
  for (vwr::CModule* m : session.modules)
    m->connectionChanged(nullptr, false);
  EXPECT_EQ(window->getWindow(), nullptr);
  // Runs whatever is still waiting on a timer, to show that no late answer follows the closed
  // window.
  runTimers();
  EXPECT_EQ(requester.calls, 0);
  // A new connection asks again in a new window.
  prompt->getUserPasswd(false, true, &requester);
  EXPECT_NE(window->getWindow(), nullptr);
}

TEST_F(CModuleUserPasswd, CancelGivesTheRequesterNoAnswer) {
  Requester requester;
  prompt->getUserPasswd(false, true, &requester);
  // The text is in the field when Cancel is pressed, yet it is neither passed on nor stored.
  answer(false, "ignored");
  EXPECT_EQ(requester.calls, 0);
  EXPECT_EQ(session.options.password.length(), 0u);
}

TEST_F(CModuleUserPasswd, TheSessionOffersUserAndPasswordWhileItHasThePrompt) {
  std::vector<uint32_t> methods;
  session.getAuthMethods(nullptr, methods);
  EXPECT_EQ(methods, std::vector<uint32_t>{1});
  mgr.enable("UserPasswdGax", false);
  // The vector still holds the 1 from before, so the empty result also shows that getAuthMethods()
  // drops earlier contents.
  session.getAuthMethods(nullptr, methods);
  EXPECT_TRUE(methods.empty());
}

TEST(CModuleUserPasswdAlone, WithoutAWindowServiceAskingFails) {
  vwr::CSession session(nullptr, nullptr, nullptr);
  // Made directly on a session that has no dialog module, so there is nothing to ask with and the
  // call throws.
  cmisc::CModuleUserPasswd prompt(&session);
  Requester requester;
  try {
    prompt.getUserPasswd(false, true, &requester);
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ(e.str(), "No PasswdDlg");
  }
}

TEST_F(CModuleUserPasswd, AUserNameAloneIsAskedWhileUserNameIsItsDefault) {
  // At DefaultPriority the name is only a suggestion that fills the field; at PreferencePriority,
  // further down, it is an answer.
  session.options.userName.setParam("ann", plat::DefaultPriority);
  Requester requester;
  prompt->getUserPasswd(true, false, &requester);
  ASSERT_NE(window->getWindow(), nullptr);
  mui::MuDialog* dialog = window->getWindow()->getDialog();
  EXPECT_EQ(static_cast<fake::Edit*>(dialog->findChild("main.uedit"))->text, "ann");
  EXPECT_TRUE(dialog->findChild("main.pedit")->getFlags() & mui::MuElement::Disabled);
  EXPECT_TRUE(fake::peer(dialog->findChild("main.pedit"))->focused);
  // Without a server key the key part stays hidden.
  EXPECT_FALSE(dialog->findChild("main.extra")->isShown());
  EXPECT_EQ(requester.calls, 0);

  // A name the user set answers at once.
  session.options.userName.setParam("bob", plat::PreferencePriority);
  Requester again;
  prompt->getUserPasswd(true, false, &again);
  EXPECT_EQ(again.calls, 1);
  EXPECT_EQ(again.user, "bob");
}

TEST_F(CModuleUserPasswd, AReconnectionNeverAsksAndStopsReconnecting) {
  session.connectedOnce = true;
  Requester requester;
  try {
    prompt->getUserPasswd(false, true, &requester);
    // Unlike FAIL(), this does not leave the test, so the checks after the try block run as well.
    ADD_FAILURE();
  } catch (rfb::ConnClose& e) {
    EXPECT_STREQ(e.str(), "Zor Server authentication has changed.");
    EXPECT_STREQ(e.typeName(), "AuthFailure");
    EXPECT_EQ(e.reason, 13);
  }
  // Cleared although the call ended in an exception, so the failed connection is not tried again
  // by itself.
  EXPECT_FALSE(session.reconnectAllowed);
  EXPECT_EQ(window->getWindow(), nullptr);
  // Stored values still answer a reconnection.
  crypto::obfuscatePassword(session.options.password, "kept");
  prompt->getUserPasswd(false, true, &requester);
  EXPECT_EQ(requester.password, "kept");
}
