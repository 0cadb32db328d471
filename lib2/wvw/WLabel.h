#ifndef LIB2_WVW_WLABEL_H
#define LIB2_WVW_WLABEL_H

#include "lib1/plat/String.h"
#include "lib2/wvw/WEditMenu.h"
#include "lib2/wvw/Widget.h"

#include <memory>

#include <vector>

namespace qnutil { class Font; }

namespace wvw {

  // A text on one line or wrapped to the label's width, aligned inside a
  // margin; optionally underlined, or selectable for copying. Selection
  // indexes count bytes of the laid-out lines joined without separators.
  class WLabel : public Widget, public WEditMenu::Callback {
  public:
    enum EditCommand { Copy = 1, Paste = 2, SelectAll = 4 };

    WLabel(const char* text, int hAlign);
    ~WLabel() override;

    bool pointerMove(const rfb::Point& pos, Widget* w) override;
    bool buttonDown(int button, Widget* w) override;
    bool buttonUp(int button, Widget* w) override;
    bool focusChanged(bool backwards, Widget* w) override;
    bool enabledChanged(Widget* w) override;
    bool resized(Widget* w) override;
    bool copy(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    int getPreferredWidth() override;
    int getPreferredHeight(int width) override;
    bool canTakeFocus() override;

    void editAction(int command) override;
    virtual void layoutText();
    virtual int charIndexAt(const rfb::Point& p);

    void setText(const char* text);
    const char* getText() const { return text.get(); }
    void removeMnemonics();
    void setAlignment(int horizontal, int vertical);
    void setMargin(int pixels);
    void setWrap(bool wrap);
    void setTransparent(bool transparent);
    void setUnderline(bool underline);
    void setSelectable(bool selectable);
    void selectAll();
    // Start not above end.
    void getSelection(int* start, int* end) const;
    rfb::Point lineOrigin(int line);
    const std::vector<plat::String>& getLines() const { return lines; }

  protected:
    qnutil::Font* font();
    int fontHeight();
    // The top of the text block for a block of the given height.
    int textTop(int blockHeight);
    int alignedX(int lineWidth);
    // The colour of unselected text.
    Colour textColour();
    // Draws text from pen: before, inside and after the selected byte range
    // [from, to) of the text, the selected part on the selection colour.
    void drawSelected(rfb::FullFramePixelBuffer* pb, qnutil::Font* f, const char* text,
                      const rfb::Point& pen, int from, int to, int rowHeight, uint32_t colour);
    // The selected text across parts, "\n" between parts that begin a new line.
    struct Part {
      const char* text;
      bool newLine;
    };
    void copySelection(const std::vector<Part>& parts);

    plat::String text;
    std::vector<plat::String> lines;
    int hAlign;
    int vAlign = 1;
    int margin = 4;
    bool wrap = true;
    bool transparent = false;
    bool underline = false;
    bool selectable = false;
    bool selecting = false;
    int selStart = 0;
    int selLength = 0;
    int total = 0;
    std::unique_ptr<WEditMenu> editMenu;
  };

}

#endif
