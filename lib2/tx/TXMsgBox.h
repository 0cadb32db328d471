#ifndef LIB2_TX_TXMSGBOX_H
#define LIB2_TX_TXMSGBOX_H

#include "lib2/tx/TXDialog.h"
#include "lib2/wvw/WImage.h"
#include "lib2/wvw/WLabel.h"
#include "lib2/wvw/WLabelButton.h"

#include <memory>
#include <vector>

namespace tx {

  // A centred dialog with a text, an optional status icon and one row of
  // buttons. Flags: buttons in the low 3 bits (0 OK, 1 OK and Cancel, 4 Yes
  // and No), the icon in 0x70 (0x10 error, 0x20 question, 0x30 warning,
  // 0x40 information), 0x100 focuses the last button.
  class TXMsgBox : public TXDialog {
  public:
    enum {
      OK = 0, OKCancel = 1, YesNo = 4,
      IconError = 0x10, IconQuestion = 0x20, IconWarning = 0x30, IconInfo = 0x40,
      DefaultLast = 0x100
    };

    TXMsgBox(TXDialog* parent, const char* text, int flags, const char* title = nullptr);
    ~TXMsgBox() override;

    bool activated(wvw::Widget* w) override;
    bool attached(wvw::Widget* w) override;

    // Alignments: 0 left or top, 1 centre, 2 right or bottom.
    void setText(const char* text, int hAlign, int vAlign);

    int getPressedButton() const { return pressedButton; }
    int buttonCount() const { return static_cast<int>(buttons.size()); }
    wvw::WLabelButton* button(int i) const { return buttons[i].get(); }
    wvw::WLabel* getLabel() { return &label; }
    wvw::WImage* getIcon() { return &icon; }

  private:
    void layout();

    int pressedButton = -1;
    wvw::WLabel label;
    int flags;
    std::vector<std::unique_ptr<wvw::WLabelButton>> buttons;
    wvw::WImage icon;
  };

  // The application's display name without "®", then " - " and the title
  // when one is given. Valid until the next call.
  const char* windowTitle(const char* title);

  // Reports a fatal start-up error in a modal box, opening the display
  // first when needed; with iconName, the program's window icon is made from
  // that image. Errors on the way are only logged, followed by the text.
  void showErrorBox(const char* text, const char* iconName);

}

#endif
