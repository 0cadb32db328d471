/*
 * Takes the password dialog from setDetails() through a button press or a closed window to the
 * callback. The answer does not come from within the press: it waits for a timer, so runTimers()
 * has to run before the Answer is checked. The tests also cover which edit gets the focus, which
 * ones are disabled, and that a typed password is neither dumped nor kept.
 */
#include "libs/cmisc/PasswdDlg.h"

#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuDialog.h"
#include "tests/libs/cmisc/ModuleFixture.h"

#include <string>

namespace {

  // Here user only tells what kind of pointer came: "<unset>" before any call, then "set" or null.
  // The texts are copied into strings, so the checks do not need the callback's pointers
  // afterwards.
  struct Answer : cmisc::PasswdDlg::Callback {
    int calls = 0;
    bool ok = false;
    const char* user = "<unset>";
    std::string password;
    bool hadPassword = false;
    std::string userText;
    void answered(bool accepted, const char* u, const char* p) override {
      calls++;
      ok = accepted;
      user = u ? "set" : nullptr;
      userText = u ? u : "";
      hadPassword = p != nullptr;
      password = p ? p : "";
    }
  };

  class PasswdDlg : public cmisctest::ModuleTest {
  protected:
    mui::MuElement* find(cmisc::PasswdDlg& dlg, const char* path) {
      return dlg.getDialog()->findChild(path);
    }
    fake::Edit* edit(cmisc::PasswdDlg& dlg, const char* path) {
      return static_cast<fake::Edit*>(find(dlg, path));
    }
    // Any id but Ok presses Cancel. A missing button ends only this helper; the calling test goes
    // on.
    void press(cmisc::PasswdDlg& dlg, int id) {
      const char* name = id == mui::MuButtonBar::Ok ? "main.buttons.ok" : "main.buttons.cancel";
      mui::MuElement* button = find(dlg, name);
      ASSERT_NE(button, nullptr) << name;
      button->notify(button, mui::MuElement::Activated);
    }
  };

}

TEST_F(PasswdDlg, WithoutAUserNameThePasswordEditTakesTheTyping) {
  Answer answer;
  cmisc::PasswdDlg dlg(&answer, "Zor Viewer - Authentication", nullptr);
  // A null user name means that none is asked for, so its edit is disabled and the answer carries
  // null as well.
  dlg.setDetails("Zor Server:", "host::5900", nullptr, true, nullptr, nullptr);
  EXPECT_TRUE(dlg.getDialog()->isShown());
  EXPECT_EQ(std::string(dlg.getDialog()->getName()), "PasswdDlg");
  EXPECT_TRUE(find(dlg, "main.uedit")->getFlags() & mui::MuElement::Disabled);
  EXPECT_TRUE(fake::peer(find(dlg, "main.pedit"))->focused);
  EXPECT_FALSE(fake::peer(find(dlg, "main.uedit"))->focused);
  EXPECT_FALSE(find(dlg, "main.extra")->isShown());

  edit(dlg, "main.pedit")->text = "s3cret";
  // The state dump must show a placeholder in place of the typed password.
  std::string state = find(dlg, "main.pedit")->dumpState().str();
  EXPECT_EQ(state.find("s3cret"), std::string::npos) << state;
  EXPECT_NE(state.find("<hidden>"), std::string::npos) << state;

  press(dlg, mui::MuButtonBar::Ok);
  EXPECT_FALSE(dlg.getDialog()->isShown());
  EXPECT_EQ(answer.calls, 0);
  runTimers();
  EXPECT_EQ(answer.calls, 1);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.user, nullptr);
  EXPECT_EQ(answer.password, "s3cret");
  // The edit no longer holds what was typed.
  EXPECT_EQ(edit(dlg, "main.pedit")->text, "");
}

TEST_F(PasswdDlg, AnEmptyUserNameTakesTheFocusAndCancelAnswersNo) {
  Answer answer;
  cmisc::PasswdDlg dlg(&answer, "Zor Viewer - Proxy Authentication", nullptr);
  // Unlike null, an empty user name is one still to be filled in, so its edit takes the focus.
  dlg.setDetails("Proxy server:", "proxy:3128", "", true, nullptr, nullptr);
  EXPECT_TRUE(fake::peer(find(dlg, "main.uedit"))->focused);
  edit(dlg, "main.uedit")->text = "ann";
  press(dlg, mui::MuButtonBar::Cancel);
  runTimers();
  EXPECT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.ok);
  // A refusal still carries the name typed so far.
  EXPECT_EQ(answer.userText, "ann");
}

TEST_F(PasswdDlg, ClosingTheWindowAnswersNoAndKeyRowsShowOnlyWithAKey) {
  Answer answer;
  cmisc::PasswdDlg dlg(&answer, "t", nullptr);
  // Here the name is known, no password is wanted, and the last two arguments give the key rows
  // something to show.
  dlg.setDetails("Zor Server:", "h", "bob", false, "apple banana", "aa-bb");
  EXPECT_TRUE(find(dlg, "main.extra")->isShown());
  EXPECT_TRUE(fake::peer(find(dlg, "main.pedit"))->focused);
  EXPECT_TRUE(find(dlg, "main.pedit")->getFlags() & mui::MuElement::Disabled);
  dlg.getDialog()->close();
  runTimers();
  EXPECT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.ok);
  EXPECT_FALSE(answer.hadPassword);
  EXPECT_EQ(answer.userText, "bob");
}
