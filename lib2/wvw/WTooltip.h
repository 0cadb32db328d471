#ifndef LIB2_WVW_WTOOLTIP_H
#define LIB2_WVW_WTOOLTIP_H

#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLabelMarkedUp.h"
#include "lib2/wvw/WLayout.h"

namespace wvw {

  // A marked-up text on pale yellow, wrapped at a maximum width and shown
  // without a grab near the widget it explains.
  class WTooltip : public WLayout {
  public:
    WTooltip(int maxWidth, plat::MarkUp::LinkCallback* linkCallback = nullptr);
    ~WTooltip() override;

    void paint(rfb::FullFramePixelBuffer* pb) override;
    virtual void fitToText();

    void setText(const char* markUp);
    // A bold title on a line of its own before the text.
    void setTitledText(const char* title, const char* markUp);
    // Shows '^' as itself.
    void setPlainText(const char* text);
    void setMaxWidth(int width);
    // point in widget's coordinates; kept on the screen beside the widget.
    void placeAt(const rfb::Point& point, Widget* widget);
    void popup();
    void hide();

    rfb::Point getPosition() const { return position; }
    WLabelMarkedUp* getLabel() { return &label; }

    static const Colour background;

  private:
    int maxWidth;
    WLabelMarkedUp label;
    Style style;
    WRoot* root = nullptr;
    rfb::Point position;
  };

}

#endif
