#ifndef LIB2_WVW_WMENUITEM_H
#define LIB2_WVW_WMENUITEM_H

#include "lib2/wvw/WButton.h"
#include "lib2/wvw/WLabel.h"

namespace wvw {

  class WMenu;

  // One entry of a menu: a button showing a text with an optional
  // mnemonic and check mark. An item without text is a separator.
  class WMenuItem : public WButton {
  public:
    WMenuItem(WMenu* menu, const char* text, bool checkable);
    ~WMenuItem() override;

    bool pointerMove(const rfb::Point& pos, Widget* w) override;
    bool focusChanged(bool backwards, Widget* w) override;
    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    bool canTakeFocus() override;
    virtual void layoutContent();

    // '&' marks the mnemonic, "&&" stands for '&'.
    void setText(const char* text);
    void setTextAndMnemonic(const char* text, int mnemonic);
    void setCheckable(bool checkable);
    void setChecked(bool c) { checked = c; }
    bool isChecked() const { return checked; }
    bool isCheckable() const { return checkable; }
    void setMnemonic(int codePoint) { mnemonic = codePoint; }
    int getMnemonic() const { return mnemonic; }
    bool hasText() const { return hasLabel; }
    WLabel* getLabel() { return &label; }
    WMenu* getMenu() const { return menu; }
    void setMenu(WMenu* m) { menu = m; }

  protected:
    int indent();

  private:
    WMenu* menu = nullptr;
    WLabel label;
    bool hasLabel;
    int mnemonic = 0;
    int mnemonicPosition = -1;
    bool checkable;
    bool checked = false;
  };

}

#endif
