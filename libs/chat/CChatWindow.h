#ifndef LIBS_CHAT_CCHATWINDOW_H
#define LIBS_CHAT_CCHATWINDOW_H

#include "lib2/mui/MuElement.h"
#include "lib2/ui/AutoHider.h"

#include <memory>

namespace mui {
  class MuAutoHider;
  class MuButton;
  class MuEdit;
  class MuImage;
  class MuLayout;
  class MuStatic;
}

namespace chat {

  class CChatExtension;

  // The chat input bar: a header, the chat icon, a one-line edit and Send,
  // in a panel that slides up from the bottom edge of the session window.
  class CChatWindow : public mui::MuObserver {
  public:
    CChatWindow(CChatExtension* extension, ui::AutoHider::Callback* callback);
    ~CChatWindow() override;

    // Send, clicked or by Return anywhere in the bar: the edit's text goes
    // out as one line, an empty one too, and the edit is emptied.
    void activated(mui::MuElement* element) override;

    // Lengths in eighths of a millimetre as pixels, for text-dependent
    // lengths with the text size factor.
    static int textPixels(int eighths);
    static int iconPixels(int eighths);

    CChatExtension* extension;  // not owned
    std::unique_ptr<mui::MuAutoHider> hider;
    mui::MuLayout* vlay;
    mui::MuStatic* text;
    mui::MuLayout* hlay;
    mui::MuImage* image;
    mui::MuEdit* chat;
    mui::MuButton* send;
  };

}

#endif
