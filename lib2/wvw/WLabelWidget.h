#ifndef LIB2_WVW_WLABELWIDGET_H
#define LIB2_WVW_WLABELWIDGET_H

#include "lib2/wvw/WLabel.h"
#include "lib2/wvw/WLayout.h"

namespace wvw {

  // A text label and one control side by side. A width setting of 0 is the
  // part's natural width, a positive one pixels, a negative one shares of
  // what is left.
  class WLabelWidget : public WLayout {
  public:
    WLabelWidget(const char* labelText, int labelWidth, int controlWidth);
    ~WLabelWidget() override;

    bool enabledChanged(Widget* w) override;
    bool resized(Widget* w) override;
    rfb::Point getPreferredSize() override;
    int getPreferredWidth() override;
    int getPreferredHeight(int width) override;

    void setControlFirst(bool first);
    // Laid out at the next resize.
    void setControl(Widget* control);
    // null leaves the whole row to the control.
    void setLabelText(const char* text);
    void setWidths(int labelWidth, int controlWidth);
    void setGap(int pixels);
    // 0 top, 1 centre, 2 bottom, against the label.
    void setVerticalAlignment(int alignment) { verticalAlignment = alignment; }

    // The parts' rectangles for a row of size (w, h).
    void layoutParts(int w, int h, rfb::Rect* labelRect, rfb::Rect* controlRect);

    WLabel* getLabel() { return &label; }
    Widget* getControl() const { return control; }

  protected:
    WLabel label;

  private:
    int gapUsed();
    void relayout();

    Widget* control = nullptr;  // not owned
    bool hasLabelText;
    bool controlFirst = false;
    int labelWidth, controlWidth;
    int gap = 4;
    int verticalAlignment = 1;
  };

}

#endif
