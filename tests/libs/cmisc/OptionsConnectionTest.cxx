#include "libs/cmisc/OptionsConnection.h"

#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuEdit.h"
#include "tests/libs/cmisc/OptionsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

  class OptionsConnectionTest : public optionstest::Test {
  protected:
    OptionsConnectionTest() {
      page = new cmisc::OptionsConnection(&d, &options);
      d.addSection(page);
      fake::Dialog::modalLoop = [this](fake::Dialog* box) {
        MuElement* text = box->findChild("main.frame.split.info.msg");
        messages.push_back(text ? text->getLabel() : box->dumpState().str());
        box->close();
      };
    }
    ~OptionsConnectionTest() override { fake::Dialog::modalLoop = nullptr; }
    void ok() {
      mui::MuButton* b = d.getButtonBar()->findButton(mui::MuButtonBar::Ok);
      b->notify(b, mui::MuElement::Activated);
    }

    using MuElement = mui::MuElement;
    cmisc::OptionsConnection* page;
    std::vector<std::string> messages;
  };

  TEST_F(OptionsConnectionTest, TheEnvironmentChecksSystemAndShowsItsValueDisabled) {
    options.get("ProxyServer")->setParam("_env_", plat::PreferencePriority);
    d.show();
    EXPECT_TRUE(page->getSystem()->isChecked());
    EXPECT_STREQ("_env_", page->getServer()->getText());
    EXPECT_FALSE(enabled(page->getServer()));
    EXPECT_FALSE(enabled(page->getPassword()));
    options.get("ProxyServer")->setParam("proxy:3128", plat::PolicyPriority);
    page->refresh();
    EXPECT_TRUE(page->getManual()->isChecked());
    EXPECT_TRUE(page->getDisable()->isLocked());
    EXPECT_TRUE(page->getServer()->isLocked());
    EXPECT_FALSE(page->getUserName()->isLocked());
  }

  // The example the server field shows is no part of its text: Ok refuses
  // a proxy chosen by hand and left empty.
  TEST_F(OptionsConnectionTest, ManualShowsAnExampleThatOkRefusesLeftEmpty) {
    d.show();
    EXPECT_TRUE(page->getDisable()->isChecked());
    click(page->getManual());
    EXPECT_STREQ("", page->getServer()->getText());
    EXPECT_NE(std::string::npos, std::string(page->getServer()->dumpState().str()).find("\nplaceholder proxyserver:port\n"));
    EXPECT_EQ("", value("ProxyServer"));
    EXPECT_EQ("httpconnect", value("ProxyType"));
    EXPECT_TRUE(enabled(page->getServer()));
    ok();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("The proxy address and port number are not valid. You must enter either hostname:port, "
              "IPv4-address:port or [IPv6-address]:port.",
              messages[0]);
    EXPECT_TRUE(d.getDialog()->isShown());
    EXPECT_EQ(0, d.applies);
  }

  // Ok takes what the connector takes: a host with its port in range or
  // the type's own, with or without a known scheme.
  TEST_F(OptionsConnectionTest, OkTakesTheProxiesTheConnectorTakes) {
    struct Case {
      const char* server;
      bool valid;
    };
    const Case cases[] = {
      {"proxy:0", false},      {"proxy:65536", false},      {"proxy:port", false},
      {"ftp://proxy:21", false}, {"socks5://proxy:0", false}, {"[::1:1080", false},
      {"proxy", true},         {"proxy:3128", true},        {"10.0.0.1:8080", true},
      {"[::1]:1080", true},    {"proxy:65535", true},       {"socks5://proxy:1080", true},
      {"socks://proxy", true}, {"http://proxy:3128", true}, {"httpconnect://[::1]:8080", true},
      {"", true},              {"_env_", true},
      // A scheme in capitals is one; a scheme with no host after it is no
      // address of this machine.
      {"SOCKS5://proxy:1080", true}, {"HTTP://proxy", true},
      {"socks5://", false},    {"//proxy:1080", false},     {"socks5:////proxy", false},
    };
    for (const Case& c : cases) {
      messages.clear();
      options.get("ProxyServer")->setParam(c.server, plat::PreferencePriority);
      page->refresh();
      EXPECT_EQ(c.valid, page->validate()) << c.server;
      EXPECT_EQ(c.valid ? 0u : 1u, messages.size()) << c.server;
    }
  }

  // A password inside the proxy's address, as given elsewhere, is shown in
  // the password field, the user in the user name field and the address
  // alone in the server field, which is also what Ok checks.
  TEST_F(OptionsConnectionTest, AnAddressHoldingAPasswordShowsItInThePasswordField) {
    options.get("ProxyServer")->setParam("ann:p@ss@proxy:3128", plat::PreferencePriority);
    options.get("ProxyUserName")->setParam("bob", plat::PreferencePriority);
    options.setProxyPassword("other");
    d.show();
    EXPECT_TRUE(page->getManual()->isChecked());
    EXPECT_STREQ("proxy:3128", page->getServer()->getText());
    EXPECT_STREQ("ann", page->getUserName()->getText());
    EXPECT_STREQ("p@ss", page->getPassword()->getText());
    EXPECT_EQ(std::string::npos, std::string(d.getDialog()->dumpState().str()).find("p@ss"));
    EXPECT_TRUE(page->validate());
    EXPECT_TRUE(messages.empty());
    // Showing changes nothing; a change on the page writes what it shows.
    EXPECT_EQ("ann:p@ss@proxy:3128", value("ProxyServer"));
    choose(page->getType(), 1);
    EXPECT_EQ("proxy:3128", value("ProxyServer"));
    EXPECT_EQ("ann", value("ProxyUserName"));
    EXPECT_STREQ("p@ss", options.getProxyPassword());
  }

  // An address typed with a password gives it to the password field as soon
  // as it is whole; the server field keeps the address alone.
  TEST_F(OptionsConnectionTest, AnAddressTypedWithAPasswordMovesItIntoThePasswordField) {
    d.show();
    click(page->getManual());
    type(page->getServer(), "ann:pw");
    EXPECT_EQ("ann:pw", value("ProxyServer"));
    type(page->getServer(), "ann:pw@");
    EXPECT_STREQ("", page->getServer()->getText());
    type(page->getServer(), "proxy:3128");
    EXPECT_STREQ("proxy:3128", page->getServer()->getText());
    EXPECT_STREQ("ann", page->getUserName()->getText());
    EXPECT_STREQ("pw", page->getPassword()->getText());
    EXPECT_EQ("proxy:3128", value("ProxyServer"));
    EXPECT_EQ("ann", value("ProxyUserName"));
    EXPECT_STREQ("pw", options.getProxyPassword());
    EXPECT_EQ(std::string::npos, std::string(d.getDialog()->dumpState().str()).find("pw@"));
    ok();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(1, d.applies);
  }

  // Typed key by key, a password holding '@' is whole only at the last '@':
  // what follows the first one typed is still password, never a user name
  // or an address shown, stored and logged in the clear.
  TEST_F(OptionsConnectionTest, APasswordHoldingAtSignsTypedKeyByKeyStaysWhole) {
    struct Case {
      const char* typed;
      const char* server;
      const char* password;
    };
    const Case cases[] = {
      {"ann:p@ss@proxy:3128", "proxy:3128", "p@ss"},
      {"socks5://ann:a@b:c@d@proxy:1080", "socks5://proxy:1080", "a@b:c@d"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      page->refresh();
      click(page->getDisable());
      click(page->getManual());
      type(page->getServer(), "");
      for (const char* end = c.typed; *end; end++) {
        std::string now = page->getServer()->getText().get();
        type(page->getServer(), (now + *end).c_str());
      }
      EXPECT_STREQ(c.server, page->getServer()->getText());
      EXPECT_STREQ("ann", page->getUserName()->getText());
      EXPECT_STREQ(c.password, page->getPassword()->getText());
      EXPECT_EQ(c.server, value("ProxyServer"));
      EXPECT_EQ("ann", value("ProxyUserName"));
      EXPECT_STREQ(c.password, options.getProxyPassword());
    }
  }

  // Fields the address gave follow the address as it stands after any
  // edit: a user alone given in place of the user information moved out
  // before is the user, with no password, and goes with the address's own
  // '@' or itself; a slip right after a password's '@' taken back lets the
  // password go on. Fields typed into stay as typed.
  TEST_F(OptionsConnectionTest, FieldsTheAddressGaveFollowItsUserAsItStands) {
    // Each edit is one change of the server field; keys are one a change.
    auto keys = [&](size_t at, const std::string& text) {
      for (char c : text) {
        std::string now = page->getServer()->getText().get();
        type(page->getServer(), now.insert(at++, 1, c).c_str());
      }
    };
    auto atEnd = [&](const std::string& text) {
      for (char c : text) keys(strlen(page->getServer()->getText()), std::string(1, c));
    };
    auto backSpace = [&](int times) {
      for (int i = 0; i < times; i++) {
        std::string now = page->getServer()->getText().get();
        type(page->getServer(), now.substr(0, now.size() - 1).c_str());
      }
    };
    auto edit = [&](const char* text) { type(page->getServer(), text); };
    struct Case {
      const char* what;
      std::function<void()> steps;
      const char* server;
      const char* user;
      const char* password;
    };
    const Case cases[] = {
      {"a user typed in place", [&] { keys(9, "carol@"); }, "socks5://carol@h:1080", "carol", ""},
      {"a user pasted in place", [&] { edit("socks5://carol@h:1080"); }, "socks5://carol@h:1080", "carol", ""},
      {"pasted over with a user", [&] { edit("http://dave@g"); }, "http://dave@g", "dave", ""},
      {"its '@' deleted", [&] { keys(9, "carol@"); edit("socks5://carolh:1080"); }, "socks5://carolh:1080", "", ""},
      {"it cut", [&] { keys(9, "carol@"); edit("socks5://h:1080"); }, "socks5://h:1080", "", ""},
      {"then one with a password", [&] { keys(9, "carol@"); edit("socks5://carol:pw@h:1080"); }, "socks5://h:1080", "carol", "pw"},
      {"the same address typed again", [&] { edit("s"); atEnd("ocks5://bob:x@h:1080"); }, "socks5://h:1080", "bob", "x"},
      {"the port edited", [&] { backSpace(4); atEnd("1081"); }, "socks5://h:1081", "bob", "x"},
      {"the host deleted, a user typed", [&] { backSpace(6); atEnd("carol@g"); }, "socks5://carol@g", "carol", ""},
      {"a slip after a password's '@' taken back",
       [&] { edit(""); atEnd("socks5://ann:se@x"); backSpace(1); atEnd("cret@g"); }, "socks5://g", "ann", "se@cret"},
      {"the fields typed, then a user in place",
       [&] {
         type(page->getUserName(), "dave");
         type(page->getPassword(), "pw");
         keys(9, "carol@");
       },
       "socks5://carol@h:1080", "dave", "pw"},
    };
    d.show();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      page->refresh();
      click(page->getDisable());
      click(page->getManual());
      edit("");
      atEnd("socks5://bob:x@h:1080");
      ASSERT_STREQ("socks5://h:1080", page->getServer()->getText());
      c.steps();
      EXPECT_STREQ(c.server, page->getServer()->getText());
      EXPECT_STREQ(c.user, page->getUserName()->getText());
      EXPECT_STREQ(c.password, page->getPassword()->getText());
      EXPECT_EQ(c.server, value("ProxyServer"));
      EXPECT_EQ(c.user, value("ProxyUserName"));
      plat::String kept = options.getProxyPassword();
      EXPECT_STREQ(c.password, kept.get() ? kept.get() : "");
    }
  }

  // The type follows the scheme whichever case it is typed in.
  TEST_F(OptionsConnectionTest, ASchemeTypedInCapitalsChoosesTheType) {
    d.show();
    click(page->getManual());
    type(page->getServer(), "SOCKS5://proxy:1080");
    EXPECT_EQ(1, page->getType()->getSelected());
    choose(page->getType(), 0);
    EXPECT_STREQ("http://proxy:1080", page->getServer()->getText());
  }

  // A server address locked with its scheme fixes the type as well: a type
  // chosen would rewrite only the field's text, while the connector keeps
  // to the locked scheme.
  TEST_F(OptionsConnectionTest, APolicyAddressWithASchemeLocksTheType) {
    options.get("ProxyServer")->setParam("socks5://proxy:1080", plat::PolicyPriority);
    d.show();
    EXPECT_TRUE(page->getServer()->isLocked());
    EXPECT_EQ(1, page->getType()->getSelected());
    EXPECT_TRUE(page->getType()->isLocked());
    options.get("ProxyServer")->setParam("proxy:1080", plat::PolicyPriority);
    page->refresh();
    EXPECT_FALSE(page->getType()->isLocked());
  }

  TEST_F(OptionsConnectionTest, DisableAfterManualEmptiesTheProxyAndResetsThePassword) {
    d.show();
    click(page->getManual());
    type(page->getServer(), "proxy:3128");
    choose(page->getType(), 1);
    type(page->getUserName(), "me");
    type(page->getPassword(), "secret");
    EXPECT_EQ("socks", value("ProxyType"));
    EXPECT_EQ("me", value("ProxyUserName"));
    EXPECT_NE("secret", value("ProxyPassword"));  // the stored form only
    EXPECT_STREQ("secret", options.getProxyPassword());
    EXPECT_EQ(std::string::npos, std::string(d.getDialog()->dumpState().str()).find("secret"));
    page->refresh();
    EXPECT_EQ(1, page->getType()->getSelected());
    EXPECT_STREQ("secret", page->getPassword()->getText());
    EXPECT_EQ(mui::MuEdit::Password, page->getPassword()->getType());
    click(page->getDisable());
    EXPECT_EQ("", value("ProxyServer"));
    EXPECT_EQ("", value("ProxyType"));
    EXPECT_EQ("", value("ProxyUserName"));
    EXPECT_EQ(plat::DefaultPriority, options.get("ProxyPassword")->getPriority());
    EXPECT_FALSE(enabled(page->getUserName()));
  }

}
