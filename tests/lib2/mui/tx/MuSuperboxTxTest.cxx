#include "tests/lib2/mui/tx/WindowFixture.h"

#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuSuperbox.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/tx/TXUtil.h"

#include <memory>

using txtest::inChild;

TEST(MuSuperboxTx, APressOutsideThePopupClosesItAWheelTurnDoesNot) {
  inChild([] {
    plat::TimerManager timers;
    txwin::installBackends();
    std::unique_ptr<mui::MuDialog> d(mui::MuDialog::create("dlg", "Find", mui::MuSize(300, 200), 0));
    auto* body = mui::MuLayout::create(d.get(), "body", mui::MuLayout::Vertical);
    mui::MuSuperbox* box = mui::MuSuperbox::create(body, "host", "Host", nullptr, 80);
    d->setShown(true);
    ASSERT_TRUE(txtest::runUntil([&] { return txwin::window(d.get())->hasImage(); }));
    mui::MuDialogTx* popup = txwin::window(box->getPopup());
    box->setPopupShown(true);
    ASSERT_TRUE(txtest::runUntil([&] { return popup->hasImage(); }));

    txtest::User user;
    Window dialogWindow = txwin::window(d.get())->xWindow;
    user.moveTo(dialogWindow, 280, 180);
    for (unsigned wheel : {4u, 5u}) user.click(wheel);
    XSync(toolkitDisplay, False);
    txtest::pump();
    EXPECT_TRUE(popup->mapped);
    EXPECT_FALSE(popup->hidePending());
    EXPECT_FALSE(popup->isDone());

    user.click(1);
    ASSERT_TRUE(txtest::runUntil([&] { return popup->isDone(); }));
    EXPECT_FALSE(popup->mapped);
    EXPECT_TRUE(txwin::window(d.get())->mapped);
  });
}
