/*
 * Builds the input bar inside an auto-hiding panel and sends what is typed in it. Sizes are given
 * in eighths of a millimetre and converted with the display's ppmm. Send reaches activated through
 * the observer registered on the hider.
 */
#include "libs/chat/CChatWindow.h"

#include "lib1/plat/Messages.h"
#include "lib2/mui/Mui.h"
#include "lib2/mui/MuAutoHider.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/qnutil/ProductInfo.h"
#include "libs/chat/CChatExtension.h"
#include "libs/chat/MessageCatalogue.h"

namespace chat {

  namespace {

    // Exists for its constructor, which registers the texts that PLAT_TEXT names below.
    const MessageCatalogue catalogue;

    const int barWidth = 960, barHeight = 176, iconSide = 48, hiddenStrip = 4;

    // Halves away from zero.
    int roundEighths(long long v) { return static_cast<int>(v >= 0 ? (v + 4) / 8 : -((-v + 4) / 8)); }

  }

  int CChatWindow::textPixels(int eighths) {
    // The fraction is dropped here, before the scaling by ppmm. With a factor of 100 and ppmm 4,
    // 960 stays 960, becomes 3840 and gives 480 pixels.
    long long grown = 1LL * eighths * qnutil::textSizeFactor / 100;
    return roundEighths(grown * qnutil::ppmm);
  }

  int CChatWindow::iconPixels(int eighths) { return roundEighths(1LL * eighths * qnutil::ppmm); }

  CChatWindow::CChatWindow(CChatExtension* e, ui::AutoHider::Callback* callback)
    : extension(e),
      hider(mui::MuAutoHider::create("chatwindow",
                                     mui::MuSize(textPixels(barWidth), textPixels(barHeight)),
                                     ui::AutoHider::Bottom, hiddenStrip, callback)) {
    mui::MuDialog* panel = hider->dialog();
    vlay = mui::MuLayout::create(panel, "vlay", mui::MuLayout::Vertical);
    text = mui::MuStatic::create(vlay, "text", PLAT_TEXT("chat_cchatgui_header"));
    hlay = mui::MuLayout::create(vlay, "hlay", mui::MuLayout::Horizontal);
    int icon = iconPixels(iconSide);
    image = mui::MuImage::create(hlay, "image", "chatTb", mui::MuSize(icon, icon));
    chat = mui::MuEdit::create(hlay, "chat", "", mui::MuEdit::Text);
    send = mui::MuButton::create(hlay, "send", PLAT_TEXT("chat_cchatgui_send"));

    hider->addObserver(this);
    // As the default button, Send also answers Return.
    hider->setSpecialButton(mui::MuDialog::Default, send);
    mui::MuColour white;
    white.red = white.green = white.blue = 255;
    hider->setBackground(white);

    vlay->setSize(mui::MuSize(textPixels(barWidth), textPixels(barHeight)));
    vlay->setChildPolicy(text, mui::MuLayout::Preferred, 0);
    vlay->setChildPolicy(hlay, mui::MuLayout::Preferred, 0);
    hlay->setChildPolicy(chat, mui::MuLayout::Stretch, 1);
    // Inner row first, then the column that contains it, then the panel round both.
    hlay->layoutChildren();
    vlay->layoutChildren();
    hider->updateLayout();
  }

  CChatWindow::~CChatWindow() {
    // The hider outlives this body, as members are destroyed after it, so it must forget the
    // observer now.
    hider->addObserver(this, false);
  }

  void CChatWindow::activated(mui::MuElement* element) {
    if (element != send) return;
    chat->setFocus();
    // Sent before the edit is cleared, because the text is read from the edit itself.
    extension->sendText(chat->getText());
    chat->setText("");
  }

}
