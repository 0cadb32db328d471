/*
 * Drives the options dialog through fake controls, as a user would, and checks what reaches the
 * options, the global configuration and the stored preferences. The controls change an edited
 * copy, and OK carries the changes over to the options the dialog was given and, unless saving is
 * switched off, to the store. Which pages appear depends on the basic or advanced view, on whether
 * the session has connected and on the registered section adders. Global parameters, the static
 * store and the adders outlive a dialog, so each test has to leave them as they were.
 */
#include "libs/cmisc/COptionsDlg.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuList.h"
#include "lib2/mui/MuParamEditor.h"
#include "lib2/qnutil/ConfigStore.h"
#include "libs/cmisc/COptionsDlgCommon.h"
#include "libs/cmisc/OptionsBasic.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"
#include "tests/libs/cmisc/OptionsFixture.h"

#include <gtest/gtest.h>

namespace {

  // What the dialog writes to the user's preferences.
  struct Store : qnutil::ConfigStore {
    void load(int, plat::Configuration*) override {}
    // Compares nothing: saved lists the calls in their order, with "changed" for this one and the
    // parameter's name for saveParameter().
    void saveChanged(const plat::Configuration*, const plat::Configuration*) override {
      saved.push_back("changed");
    }
    void saveParameter(const plat::ConfigParameter* p) override { saved.push_back(p->getName()); }
    void removeParameter(const plat::ConfigParameter*) override {}
    std::vector<std::string> saved;
  };

  struct Owner : vwr::CSessionCallback {
    void sessionEnded(vwr::CSession*) override {}
  };

  class COptionsDlgTest : public optionstest::Test {
  protected:
    COptionsDlgTest() { cmisc::COptionsDlg::store = &store; }
    ~COptionsDlgTest() override {
      // The pointer is static while the Store belongs to this test, so it is cleared before that
      // member is destroyed.
      cmisc::COptionsDlg::store = nullptr;
      for (const char* name : {"AdvancedOptions", "DisableOptionsModeSwitch", "SaveToFile"}) {
        plat::ConfigParameter* p = plat::Configuration::global()->get(name);
        // Tests set these at either priority, and OK itself writes to the global configuration, so
        // both levels are cleared to bring the default back.
        p->unset(plat::PolicyPriority);
        p->unset(plat::PreferencePriority);
      }
    }
    std::vector<std::string> pages(cmisc::COptionsDlg& c) {
      std::vector<std::string> names;
      for (mui::MuConfigSection* s : c.getDialog()->topLevelSections()) names.push_back(s->getName());
      return names;
    }
    void press(mui::MuElement* button) {
      button->notify(button, mui::MuElement::Activated);
    }
    mui::MuButton* bar(cmisc::COptionsDlg& c, int id) {
      return c.getDialog()->getButtonBar()->findButton(id);
    }
    // The priority matters as much as the value: one at PolicyPriority is out of the user's hands,
    // one at PreferencePriority is the user's own choice.
    void global(const char* name, const char* value, int priority) {
      plat::Configuration::global()->get(name)->setParam(value, priority);
    }
    // The expert page, in the advanced view, with the parameter of that
    // name chosen as a user would: filtered, then its row selected.
    mui::MuParamEditor& expertOn(cmisc::COptionsDlg& c, const char* name) {
      // Pressed only in the basic view, so the helper can be used twice on one dialog. The expert
      // section is looked up afterwards because it belongs to the advanced pages.
      if (!c.getDialog()->isAdvanced()) press(c.getDialog()->getAdvancedButton());
      auto* expert = static_cast<mui::MuExpertSection*>(c.getDialog()->findSection("expert"));
      c.getDialog()->showSection(expert);
      mui::MuParamEditor& editor = expert->getEditor();
      type(editor.getFilter(), name);
      // Row 0 is the wanted parameter only if the filter lists it first. The Changed notice then
      // tells the editor of the selection, as a user's click would.
      editor.getList()->setSelected(0);
      editor.getList()->notify(editor.getList(), mui::MuElement::Changed);
      return editor;
    }

    Store store;
  };

  TEST_F(COptionsDlgTest, BasicAndAdvancedPagesSwitchKeepingTheEdits) {
    cmisc::COptionsDlg c(&options, nullptr);
    c.show();
    EXPECT_EQ(std::vector<std::string>{"basic"}, pages(c));
    // The save box needs a session; this dialog has only options.
    EXPECT_EQ(nullptr, c.getSave());
    EXPECT_FALSE(bar(c, mui::MuButtonBar::Apply)->isShown());
    EXPECT_FALSE(c.getDialog()->getBasicButton()->isShown());
    EXPECT_TRUE(c.getDialog()->getAdvancedButton()->isShown());
    EXPECT_STREQ("Zor Viewer - Options", static_cast<fake::Dialog*>(c.getDialog()->getDialog())->title.c_str());
    auto* basic = static_cast<cmisc::OptionsBasic*>(c.getDialog()->findSection("basic"));
    click(basic->getViewOnly());
    press(c.getDialog()->getAdvancedButton());
    EXPECT_EQ((std::vector<std::string>{"display", "inputs", "connection", "troubleshooting", "expert"}),
              pages(c));
    // "logging" is missing from the list above, yet it is found: findSection() also reaches
    // sections below the top level.
    EXPECT_NE(nullptr, c.getDialog()->findSection("logging"));
    EXPECT_TRUE(c.getDialog()->getBasicButton()->isShown());
    // The click made on the basic page survives the switch in the edited copy, while the options
    // keep their 1 until OK.
    EXPECT_EQ(0, c.getEdited()->get("SendKeyEvents")->getInt());
    EXPECT_EQ(1, options.get("SendKeyEvents")->getInt());
    press(bar(c, mui::MuButtonBar::Ok));
    EXPECT_EQ(0, options.get("SendKeyEvents")->getInt());
    EXPECT_EQ(1, plat::Configuration::global()->get("AdvancedOptions")->getInt());
    // Without a save box the changes are stored, followed by the mode, since the view was
    // switched.
    EXPECT_EQ((std::vector<std::string>{"changed", "AdvancedOptions"}), store.saved);
  }

  TEST_F(COptionsDlgTest, TheSwitchHidesWhenDisabledOrTheModeIsPolicy) {
    global("DisableOptionsModeSwitch", "1", plat::PreferencePriority);
    {
      cmisc::COptionsDlg c(&options, nullptr);
      c.show();
      EXPECT_FALSE(c.getDialog()->getAdvancedButton()->isShown());
      EXPECT_FALSE(c.getDialog()->getBasicButton()->isShown());
    }
    // Back to 0, so that only the policy can hide the buttons in the second dialog.
    global("DisableOptionsModeSwitch", "0", plat::PreferencePriority);
    global("AdvancedOptions", "1", plat::PolicyPriority);
    cmisc::COptionsDlg c(&options, nullptr);
    c.show();
    EXPECT_TRUE(c.getDialog()->isAdvanced());
    EXPECT_FALSE(c.getDialog()->getAdvancedButton()->isShown());
    EXPECT_FALSE(c.getDialog()->getBasicButton()->isShown());
  }

  TEST_F(COptionsDlgTest, OkWithoutChangesClosesAndRemembersNothing) {
    cmisc::COptionsDlg c(&options, nullptr);
    c.show();
    press(bar(c, mui::MuButtonBar::Ok));
    EXPECT_FALSE(c.getDialog()->getDialog()->isShown());
    // Not even AdvancedOptions is written, as neither a value nor the view has changed.
    EXPECT_TRUE(store.saved.empty());
  }

  TEST_F(COptionsDlgTest, WithSaveUncheckedOnlyTheModeAndTheBoxAreWritten) {
    Owner owner;
    vwr::CSession session(&owner, nullptr, &options);
    cmisc::COptionsDlg c(&session.options, &session);
    ASSERT_NE(nullptr, c.getSave());
    EXPECT_TRUE(c.getSave()->isChecked());
    mui::MuLayout* main = c.getDialog()->getMain();
    EXPECT_EQ(c.getSave(), main->childAt(-2));  // just above the buttons
    c.show();
    // The box starts checked, so this click switches saving off.
    click(c.getSave());
    auto* basic = static_cast<cmisc::OptionsBasic*>(c.getDialog()->findSection("basic"));
    click(basic->getViewOnly());
    press(bar(c, mui::MuButtonBar::Ok));
    // The running session takes the edit although it is not stored: the list below has no
    // "changed".
    EXPECT_EQ(0, session.options.get("SendPointerEvents")->getInt());
    EXPECT_EQ((std::vector<std::string>{"AdvancedOptions", "SaveToFile"}), store.saved);
    EXPECT_EQ(0, plat::Configuration::global()->get("SaveToFile")->getInt());
    global("SaveToFile", "1", plat::PolicyPriority);
    // A second dialog is made because the first was built before the policy was set; the box is
    // locked when the user may not change SaveToFile.
    cmisc::COptionsDlg locked(&session.options, &session);
    EXPECT_TRUE(locked.getSave()->isLocked());
  }

  TEST_F(COptionsDlgTest, TheExpertPageStoresAProxyPasswordAsTheConnectionPageDoes) {
    options.setProxyPassword("before");
    cmisc::COptionsDlg c(&options, nullptr);
    c.show();
    mui::MuParamEditor& editor = expertOn(c, "ProxyPassword");
    EXPECT_EQ("before", static_cast<fake::Edit*>(editor.getSecret())->text);
    type(editor.getSecret(), "proxy secret");
    press(bar(c, mui::MuButtonBar::Ok));
    EXPECT_STREQ("proxy secret", options.getProxyPassword());
    // value() gives the parameter's stored text, which must not contain the password, while
    // getProxyPassword() returns it readable.
    EXPECT_EQ(std::string::npos, value("ProxyPassword").find("proxy secret"));
  }

  // The expert page shows a password inside the proxy's address hidden,
  // and a text that still shows it so keeps it. An address changed in the
  // dialog with a password in it reaches the options, and so the saved
  // preferences, with that password as ProxyPassword; one left alone stays.
  TEST_F(COptionsDlgTest, TheExpertPageShowsAProxyAddressWithItsPasswordHidden) {
    // A null typed leaves the address alone; the other three are expected after OK. In the first
    // row the text still says <hidden>, so "pw" is kept and moves to ProxyPassword while the port
    // becomes 1081. In the last row the address keeps its password, and no user name or
    // ProxyPassword is set.
    struct Case {
      const char *typed, *server, *user, *password;
    } cases[] = {
      {"ann:<hidden>@proxy:1081", "proxy:1081", "ann", "pw"},
      {"bob:new@proxy:1080", "proxy:1080", "bob", "new"},
      {nullptr, "ann:pw@proxy:1080", "", nullptr},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed ? c.typed : "unchanged");
      // The options are shared by the rounds, so each one starts from the same address with no
      // user name or password of its own.
      options.get("ProxyServer")->setParam("ann:pw@proxy:1080", plat::PreferencePriority);
      options.get("ProxyUserName")->unset(plat::PreferencePriority);
      options.setProxyPassword(nullptr);
      cmisc::COptionsDlg dialog(&options, nullptr);
      dialog.show();
      mui::MuParamEditor& editor = expertOn(dialog, "ProxyServer");
      EXPECT_EQ("ann:<hidden>@proxy:1080", static_cast<fake::Edit*>(editor.getText())->text);
      // The untouched address still needs some change for OK to carry over, so another parameter,
      // Shared, is edited instead.
      if (c.typed)
        type(editor.getText(), c.typed);
      else
        choose(expertOn(dialog, "Shared").getChoice(), 0);
      EXPECT_EQ(std::string::npos, std::string(dialog.getDialog()->getDialog()->dumpState().str()).find(":pw@"));
      press(bar(dialog, mui::MuButtonBar::Ok));
      EXPECT_EQ(c.server, value("ProxyServer"));
      EXPECT_EQ(c.user, value("ProxyUserName"));
      // EXPECT_STREQ takes two null pointers as equal but null and "" as different, so the last
      // row demands that no password is set at all.
      EXPECT_STREQ(c.password, options.getProxyPassword());
    }
  }

  TEST_F(COptionsDlgTest, AConnectedSessionHasNoConnectionPage) {
    Owner owner;
    vwr::CSession session(&owner, nullptr, &options);
    // Set before the dialog is built; this flag alone, without a real connection, removes the
    // connection page.
    session.connectedOnce = true;
    global("AdvancedOptions", "1", plat::PreferencePriority);
    cmisc::COptionsDlg c(&session.options, &session);
    c.show();
    EXPECT_EQ((std::vector<std::string>{"display", "inputs", "troubleshooting", "expert"}), pages(c));
  }

  TEST_F(COptionsDlgTest, AddersRegisterOnceInOrderAndAddTheirPages) {
    struct Adder : cmisc::COptionsDlgSectionAdder {
      void addSections(mui::MuConfigDialog* d, vwr::CConnOptions*, bool connected) override {
        // The position 50 puts the page between "connection" and "troubleshooting". Without a
        // session connected is false, so it is named "printing".
        d->addSection(new mui::MuConfigSection(d, nullptr, connected ? "late" : "printing", "P", 50));
      }
    } adder;
    cmisc::registerSectionAdder(&adder, true);
    cmisc::registerSectionAdder(&adder, true);
    EXPECT_EQ(1u, cmisc::sectionAdders().size());
    global("AdvancedOptions", "1", plat::PreferencePriority);
    {
      cmisc::COptionsDlg c(&options, nullptr);
      c.show();
      EXPECT_EQ((std::vector<std::string>{"display", "inputs", "connection", "printing",
                                          "troubleshooting", "expert"}),
                pages(c));
    }
    // One removal is enough after two registrations, as the second added nothing. It must happen
    // before the test returns, because the registry holds a pointer to this local adder.
    cmisc::registerSectionAdder(&adder, false);
    EXPECT_TRUE(cmisc::sectionAdders().empty());
  }

}
