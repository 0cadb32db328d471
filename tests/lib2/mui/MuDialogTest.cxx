/*
 * Checks how a dialog stacks its panels, fits its own height, routes keys, closes and reports its
 * state. Panels are placed as header, footer or body, and a resize or updateLayout turns their
 * preferred heights into positions and sizes. Events are read back through fake::Recorder as
 * "name:event" strings, so "ok:1" is an activation of the ok button and "dlg:3" the closing of the
 * dialog.
 */
#include "lib2/mui/MuDialog.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuDialogTest : public fake::Test {
  protected:
    // A frame of the given preferred height placed as a panel.
    MuFrame* panel(MuDialog* d, const char* name, int placement, int height) {
      MuFrame* f = MuFrame::create(d, name, nullptr, MuFrame::Plain);
      d->setPanelPlacement(f, placement);
      fake::peer(f)->prefHeight = height;
      return f;
    }
  };

  // Of the 300 height the header takes 30 at the top and the footer 40 at the bottom, from y = 300
  // - 40 = 260. The body gets the 230 between them less a margin of 8 on every side: 384 x 214 at
  // (8, 38).
  TEST_F(MuDialogTest, PanelsAreStackedFromTheEdges) {
    fake::Tree t;
    MuFrame* header = panel(t.dialog.get(), "header", MuDialog::Header, 30);
    MuFrame* footer = panel(t.dialog.get(), "footer", MuDialog::Footer, 40);
    t.dialog->setSize(MuSize(400, 300));
    EXPECT_EQ(MuPoint(0, 0), header->getPosition());
    EXPECT_EQ(MuSize(400, 30), header->getSize());
    EXPECT_EQ(MuPoint(0, 260), footer->getPosition());
    EXPECT_EQ(MuSize(400, 40), footer->getSize());
    EXPECT_EQ(MuPoint(8, 38), t.panel->getPosition());
    EXPECT_EQ(MuSize(384, 214), t.panel->getSize());

    t.dialog->setSize(MuSize(0, 300));  // nothing happens without a width
    EXPECT_EQ(MuSize(384, 214), t.panel->getSize());
    // The panel has no children, so the element passed is null and is not found among the dialog's
    // panels.
    EXPECT_DEATH(t.dialog->setPanelPlacement(t.panel->childAt(0), 1),
                 "Assertion 'i != panels.end\\(\\)' failed");
    EXPECT_DEATH(MuDialog::fromElement(nullptr), "Assertion 'element' failed");
  }

  // With FixedSize each body counts with the full 200 given at creation, and header and footer
  // come on top. With SizeFromContent the body counts with its preferred height of 100 plus 8
  // above and below. Without either flag the dialog keeps its height of 200, whatever the panels
  // prefer.
  TEST_F(MuDialogTest, FittingTheHeight) {
    struct Case {
      uint32_t flags;
      int bodies;
      int height;
    } cases[] = {
      {MuDialog::FixedSize, 1, 30 + 200 + 40},
      {MuDialog::FixedSize, 2, 30 + 400 + 40},
      {MuDialog::SizeFromContent, 1, 30 + 100 + 16 + 40},
      {0, 1, 200},
    };
    for (const Case& c : cases) {
      std::unique_ptr<MuDialog> d(MuDialog::create("d", "D", MuSize(400, 200), c.flags));
      panel(d.get(), "header", MuDialog::Header, 30);
      for (int i = 0; i < c.bodies; i++) {
        MuFrame* body = panel(d.get(), "body", MuDialog::Body, 0);
        // The height depends on the width asked for: only 400 - 2 * 8 = 384 answers 100, so a
        // query that forgets the margins shows up as a wrong dialog height.
        fake::peer(body)->heightFor = [](int w) { return w == 384 ? 100 : 1; };
      }
      panel(d.get(), "footer", MuDialog::Footer, 40);
      d->setSize(MuSize(400, 200));
      d->updateLayout();
      EXPECT_EQ(MuSize(400, c.height), d->getSize()) << c.flags << "/" << c.bodies;
    }
  }

  TEST_F(MuDialogTest, SpecialKeys) {
    // Logs which special button a key stands for and returns a preset answer, which decides
    // whether the button is still pressed.
    struct Keys : ActionKeyCallback {
      bool handleAction(int which, MuDialog*) override {
        calls.push_back(which);
        return answer;
      }
      std::vector<int> calls;
      bool answer = true;
    } keys;
    fake::Tree t;
    MuButton* ok = MuButton::create(t.panel, "ok", "OK");
    MuButton* cancel = MuButton::create(t.panel, "cancel", "Cancel");
    t.dialog->setSpecialButton(MuDialog::Default, ok);
    t.dialog->setSpecialButton(MuDialog::Cancel, cancel);
    fake::Recorder r;
    t.dialog->addObserver(&r);

    EXPECT_TRUE(t.dialog->handleKey(0xFF0D));
    EXPECT_TRUE(t.dialog->handleKey(0xFF1B));
    EXPECT_FALSE(t.dialog->handleKey('a'));
    EXPECT_EQ((std::vector<std::string>{"ok:1", "cancel:1"}), r.own);

    r.own.clear();
    ok->setEnabled(false);
    // A disabled or locked button is not pressed, and the key is then reported as unhandled.
    EXPECT_FALSE(t.dialog->handleKey(0xFF0D));
    ok->setEnabled(true);
    cancel->setLocked(true);
    EXPECT_FALSE(t.dialog->handleKey(0xFF1B));
    // The callback is asked before the button. Answering true uses up the key, so nothing is
    // recorded; answering false lets the press go on to the ok button. Both calls get 0, the
    // default button.
    t.dialog->keyCallback = &keys;
    EXPECT_TRUE(t.dialog->handleKey(0xFF0D));
    EXPECT_TRUE(r.own.empty());
    keys.answer = false;
    EXPECT_TRUE(t.dialog->handleKey(0xFF0D));
    EXPECT_EQ((std::vector<int>{0, 0}), keys.calls);
    EXPECT_EQ(std::vector<std::string>{"ok:1"}, r.own);

    t.dialog->keyCallback = nullptr;
    t.panel->destroyChild(ok);  // a default button that is gone is not pressed
    EXPECT_EQ(nullptr, t.dialog->specialButton(MuDialog::Default));
    EXPECT_FALSE(t.dialog->handleKey(0xFF0D));
  }

  TEST_F(MuDialogTest, Closing) {
    fake::Tree open;
    fake::Recorder r;
    open.dialog->addObserver(&r);
    open.dialog->setShown(true);
    EXPECT_TRUE(open.dialog->close());
    EXPECT_FALSE(open.dialog->isShown());
    EXPECT_EQ(std::vector<std::string>{"dlg:3"}, r.own);

    // With DisableClose, close() returns false, leaves the dialog shown and sends no event to its
    // observers.
    fake::Tree locked("locked", MuDialog::DisableClose);
    fake::Recorder none;
    locked.dialog->addObserver(&none);
    locked.dialog->setShown(true);
    EXPECT_FALSE(locked.dialog->close());
    EXPECT_TRUE(locked.dialog->isShown());
    EXPECT_TRUE(none.own.empty());
  }

  TEST_F(MuDialogTest, StateAndBookkeeping) {
    fake::Tree a("a", MuDialog::FixedSize | MuDialog::NoHide);
    fake::Tree b("b", MuDialog::DisableClose | MuDialog::AppModal);
    EXPECT_EQ(a.dialog->getIndex() + 1, b.dialog->getIndex());
    // The comparison runs from "fixedsize" to the end of the text, so these four lines must also
    // be the last ones.
    EXPECT_STREQ("fixedsize 1\ndisableclose 0\nnohide 1\nmodal 0\n",
                 strstr(a.dialog->dumpState().str(), "fixedsize"));
    EXPECT_STREQ("fixedsize 0\ndisableclose 1\nnohide 0\nmodal 1\n",
                 strstr(b.dialog->dumpState().str(), "fixedsize"));
    EXPECT_FALSE(a.dialog->isPositioned());
    a.dialog->setPosition(MuPoint(5, 5));
    EXPECT_TRUE(a.dialog->isPositioned());
    MuButton* button = MuButton::create(a.panel, "b", "B");
    EXPECT_EQ(a.dialog.get(), MuDialog::fromElement(button));
    auto move = MuDialog::moveExceptButtons();
    EXPECT_FALSE(move->canMoveFrom(a.dialog.get(), button, MuPoint()));
    EXPECT_TRUE(move->canMoveFrom(a.dialog.get(), a.panel, MuPoint()));
    // The zero width must reach the back end unchanged, next to the real minimum height.
    a.dialog->setMinSize(MuSize(0, 300));
    EXPECT_EQ(MuSize(0, 300), static_cast<fake::Dialog*>(a.dialog.get())->minSize);
  }

  TEST_F(MuDialogTest, Banner) {
    fake::Tree t;
    {
      MuDialogBanner banner(t.dialog.get(), "banner", true);
      MuFrame* frame = banner.getFrame();
      EXPECT_EQ(MuFrame::Header, frame->getType());
      EXPECT_EQ(MuSize(9, 5), frame->getMargin());
      MuElement* logo = t.dialog->findChild("banner.vertLayout.layout.logo");
      ASSERT_NE(nullptr, logo);
      // Without an image name the logo is hidden but stays in the tree, which is why the same
      // pointer can be checked again after the next message.
      banner.setMessage("Hello", nullptr, MuSize());
      EXPECT_FALSE(logo->isShown());
      MuStatic* text = static_cast<MuStatic*>(t.dialog->findChild("banner.vertLayout.layout.textFrame.text"));
      ASSERT_NE(nullptr, text);
      EXPECT_STREQ("Hello", text->getLabel());
      banner.setMessage("Hi", "statusInfo", MuSize(16, 16));
      EXPECT_TRUE(logo->isShown());
      EXPECT_STREQ("statusInfo", static_cast<MuImage*>(logo)->getImageName());
    }
    // The banner's destructor takes its frame out of the dialog, so the pointers fetched in the
    // block above are dead by now.
    EXPECT_EQ(nullptr, t.dialog->findChild("banner"));
  }

}
