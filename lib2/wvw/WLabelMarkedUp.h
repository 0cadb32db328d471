#ifndef LIB2_WVW_WLABELMARKEDUP_H
#define LIB2_WVW_WLABELMARKEDUP_H

#include "lib1/plat/MarkUp.h"
#include "lib2/wvw/WLabel.h"

#include <vector>

namespace wvw {

  // A label whose text is mark-up: bold, underlined and numbered links,
  // links drawn in colour and reported to a callback when clicked.
  class WLabelMarkedUp : public WLabel, public plat::MarkUp::Layout::Callback {
  public:
    WLabelMarkedUp(plat::MarkUp::LinkCallback* linkCallback, const char* markUp, int hAlign);

    bool pointerMove(const rfb::Point& pos, Widget* w) override;
    bool buttonDown(int button, Widget* w) override;
    bool buttonUp(int button, Widget* w) override;
    bool pointerLeave(Widget* w) override;
    bool copy(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    int getPreferredWidth() override;
    int getPreferredHeight(int width) override;
    void setEnabled(bool enabled) override;
    void layoutText() override;
    int charIndexAt(const rfb::Point& p) override;

    void setStyle(int style, int link) override;
    int lineHeight() override;
    int textWidth(const char* begin, const char* end) override;
    void drawText(const char* begin, const char* end, const plat::MarkUp::Layout::Rect& r) override;

    // The number of the link under p, 0 for none.
    int linkAt(const rfb::Point& p) const;

    using Widget::setStyle;

  private:
    struct Run {
      qnutil::Font* font;
      bool underlined;
      plat::String text;
      int link;
      rfb::Rect rect;
    };
    // The laid-out extent of this text at a width, wrapped or not.
    rfb::Point measure(int width, bool wrapped);

    plat::MarkUp::LinkCallback* linkCallback;
    std::vector<Run> runs;
    rfb::Point laidOut;
    qnutil::Font* currentFont = nullptr;
    bool currentUnderline = false;
    int currentLink = 0;
    int hoveredLink = 0;
    bool linkPressed = false;
  };

}

#endif
