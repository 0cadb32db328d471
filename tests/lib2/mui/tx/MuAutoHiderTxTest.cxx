/*
 * Runs an auto-hiding panel at the top edge of a real toolkit window. The panel is created without
 * a parent and given its content and margin. Attaching it then makes its X window a child of the
 * parent's, and only after that is it shown.
 */
#include "tests/lib2/mui/tx/WindowFixture.h"

#include "lib2/mui/MuAutoHider.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWParent.h"
#include "lib2/wvw/WCanvas.h"

#include <memory>

using txtest::inChild;

TEST(MuAutoHiderTx, ThePanelSlidesInsideTheWindowItIsAttachedTo) {
  inChild([] {
    plat::TimerManager timers;
    txwin::installBackends();
    wvw::WCanvas canvas;
    tx::TXWParent parent(&canvas);
    parent.setWMProperties("parent", nullptr);
    parent.resize(400, 300);
    parent.setVisible(true);

    struct Cb : ui::AutoHider::Callback {
      void shownChanged(bool, bool) override {}
    } cb;
    std::unique_ptr<mui::MuAutoHider> hider(
      mui::MuAutoHider::create("toolbar", mui::MuSize(200, 40), ui::AutoHider::Top, 4, &cb));
    mui::MuDialog* panel = hider->dialog();
    EXPECT_EQ(static_cast<uint32_t>(mui::MuDialog::OwnBorder | mui::MuDialog::AutoHiding),
              panel->getDialogFlags());
    mui::MuLayout* row = mui::MuLayout::create(panel, "row", mui::MuLayout::Horizontal);
    mui::MuButton::create(row, "b", "B");
    hider->setMargin(3);
    EXPECT_EQ(3, panel->bodyMargin());
    EXPECT_EQ(panel->nativeWindow(), hider->nativeWindow());

    hider->attachTo(static_cast<TXWindow*>(&parent));
    mui::MuDialogTx* w = txwin::window(panel);
    ASSERT_TRUE(txtest::runUntil([&] { return w->hasImage(); }));
    Window root, xParent, *children;
    unsigned count;
    ASSERT_TRUE(XQueryTree(toolkitDisplay, w->xWindow, &root, &xParent, &children, &count));
    // XQueryTree leaves a null list when the window has no children, and XFree must not be given
    // that.
    if (children) XFree(children);
    EXPECT_EQ(parent.xWindow, xParent);
    hider->setShown(true, 0);
    // Two things are awaited: the shown state, and a top edge no longer above the parent's, so the
    // screenshot catches the panel inside.
    ASSERT_TRUE(txtest::runUntil([&] { return hider->isShown() && w->rootPosition().y >= parent.rootPosition().y; }));
    txtest::saveScreenshot(parent.xWindow, "autohider-panel");
    // The panel goes while the parent window and the callback it was given still exist.
    hider.reset();
  });
}
