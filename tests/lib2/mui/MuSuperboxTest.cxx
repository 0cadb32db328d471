#include "lib2/mui/MuSuperbox.h"

#include "lib2/mui/MuStatic.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuSuperboxTest : public fake::Test {
  protected:
    MuSuperboxTest() : t("newconn") {
      t.panel->setPosition(MuPoint(8, 40));
      main = MuLayout::create(t.panel, "main", MuLayout::Vertical);
      main->setPosition(MuPoint(0, 10));
      box = static_cast<fake::Superbox*>(MuSuperbox::create(main, "host", "Host:", &keys, 120));
      box->setPosition(MuPoint(2, 3));
      box->textRect = MuRect{50, 0, 250, 20};
    }
    struct Keys : MuSuperbox::Callback {
      bool keyPressed(MuSuperbox*, uint32_t key) override {
        seen.push_back(key);
        return key == 0xFF54;  // the owner moves its selection on Down
      }
      std::vector<uint32_t> seen;
    } keys;
    fake::Tree t;
    MuLayout* main;
    fake::Superbox* box;
  };

  TEST_F(MuSuperboxTest, PopupIsNamedAfterDialogAndPath) {
    MuDialog* popup = box->getPopup();
    EXPECT_STREQ("newconn_panel_main_host_popup", popup->getName());
    EXPECT_EQ(MuDialog::Popup, popup->getDialogFlags());
    EXPECT_EQ(t.dialog.get(), popup->getParentDialog());
    EXPECT_EQ(0, popup->bodyMargin());
    EXPECT_EQ(MuSize(1, 120), popup->getSize());
    EXPECT_FALSE(popup->isShown());
    box->setText("a.b");
    EXPECT_STREQ("element Superbox\nvalue a.b\npopup-dialogid newconn_panel_main_host_popup\n",
                 strstr(box->dumpState().str(), "element"));
    EXPECT_EQ(box, box->selfIfRoot(nullptr));
    EXPECT_EQ(nullptr, box->selfIfRoot("x"));
  }

  TEST_F(MuSuperboxTest, PopupOpensUnderTheTextField) {
    box->setPopupShown(true);
    MuDialog* popup = box->getPopup();
    EXPECT_TRUE(popup->isShown());
    EXPECT_EQ(MuPoint(8 + 0 + 2 + 50, 40 + 10 + 3 + 20), popup->getPosition());
    EXPECT_EQ(MuSize(200, 120), popup->getSize());
    box->setPopupShown(false);
    EXPECT_FALSE(popup->isShown());
  }

  // As high as what it holds asks, within the height it was made with;
  // fitted again when the content changes while it is shown.
  TEST_F(MuSuperboxTest, PopupIsAsHighAsItsContentUpToItsHeight) {
    MuStatic* rows = MuStatic::create(box->getPopup(), "rows", "");
    int widthAsked = 0;
    fake::peer(rows)->heightFor = [&](int w) {
      widthAsked = w;
      return 44;
    };
    box->setPopupShown(true);
    EXPECT_EQ(MuSize(200, 44), box->getPopup()->getSize());
    EXPECT_EQ(200, widthAsked);
    fake::peer(rows)->heightFor = [](int) { return 500; };
    box->fitPopup();
    EXPECT_EQ(MuSize(200, 120), box->getPopup()->getSize());
  }

  TEST_F(MuSuperboxTest, Keys) {
    struct Case {
      uint32_t key;
      bool open;
      bool consumed;
    } cases[] = {
      {0xFF1B, true, true},   // Escape closes an open pop-up
      {0xFF1B, false, false},
      {0xFF09, true, false},  // Tab closes it and still moves the focus
      {0xFF0D, true, false},
      {'x', true, false},
      {0xFF54, true, true},   // consumed by the owner
    };
    for (const Case& c : cases) {
      box->setPopupShown(c.open);
      EXPECT_EQ(c.consumed, box->handleKey(c.key)) << std::hex << c.key;
      bool closes = c.key == 0xFF1B || c.key == 0xFF09 || c.key == 0xFF0D;
      EXPECT_EQ(c.open && !closes, box->getPopup()->isShown()) << std::hex << c.key;
    }
    EXPECT_EQ(6u, keys.seen.size());
  }

}
