#ifndef LIB2_WVW_WTEXT_H
#define LIB2_WVW_WTEXT_H

#include "lib1/plat/MBuf.h"
#include "lib2/rfb/DeadKeyUtil.h"
#include "lib2/wvw/WEditMenu.h"
#include "lib2/wvw/Widget.h"

#include <memory>
#include <string>

namespace wvw {

  // A single-line UTF-8 text field of at most maxLength bytes. Offsets are
  // bytes on character boundaries; the selection runs from the cursor to
  // cursor + selection, whose other end is the anchor.
  class WText : public Widget, public WEditMenu::Callback {
  public:
    // Decides whether an edit may happen; codePoint is -1 for pastes and
    // deletions.
    class Filter {
    public:
      virtual bool isValid(WText* field, const char* text, int codePoint) = 0;
      virtual ~Filter() {}
    };

    WText(int maxLength, const char* initial, bool editMenuEnabled);
    ~WText() override;

    bool pointerMove(const rfb::Point& pos, Widget* w) override;
    bool buttonDown(int button, Widget* w) override;
    bool buttonUp(int button, Widget* w) override;
    bool pointerLeave(Widget* w) override;
    bool keyEvent(unsigned keysym, bool down, Widget* w) override;
    bool focusChanged(bool backwards, Widget* w) override;
    bool enabledChanged(Widget* w) override;
    bool paste(Widget* w) override;
    bool copy(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    bool canTakeFocus() override;
    void editAction(int entry) override;

    // Sends valueChanged even for the same text; asks no filter.
    void setText(const char* text, bool cursorAtEnd = true);
    const char* getText() const { return text.c_str(); }
    // An example drawn greyed while the field is empty; never part of the
    // text.
    void setPlaceholder(const char* example);
    void setMaxLength(int bytes);
    // end -1: the end of the text. The anchor is start.
    void setSelection(int start, int end);
    bool insertText(const char* s, int codePoint);
    bool moveCursor(int offset, bool extend);
    bool cursorLeft(bool extend);
    bool cursorRight(bool extend);
    bool wordLeft(bool extend);
    bool wordRight(bool extend);
    bool deleteForward();
    bool deleteBackward();
    void handleKey(unsigned keysym);
    // The character position under a point of the field.
    int pointerPosition(const rfb::Point& p);

    int getCursor() const { return cursor; }
    int getSelectionLength() const { return selection; }
    int getScrollOffset() const { return scrollOffset; }
    WEditMenu* getEditMenu() const { return editMenu.get(); }

    // Cuts buffer in place to at most limit bytes of whole characters;
    // the new length.
    static int cutText(char* buffer, int limit);

    bool password = false;
    bool editable = true;
    Filter* filter = nullptr;  // not owned

  protected:
    std::string text;
    int maxLength;
    int cursor = 0;
    int selection = 0;

  private:
    // The text with [lo, hi) replaced by s and cut to maxLength, in an array
    // wiped on release when the text is hidden.
    plat::MBuf<char> edited(size_t lo, size_t hi, const char* s) const;
    // Makes s the text. A hidden text is a secret: the bytes it gives up
    // and the array it outgrows are wiped first.
    void store(const char* s);
    int nextChar(int offset) const;
    int previousChar(int offset) const;
    bool isWordAt(int offset) const;
    // The text as drawn: stars in password mode, where each character is
    // one byte of the drawn text.
    std::string shown() const;
    int toShown(int offset) const;
    int fromShown(int offset) const;

    std::string placeholder;
    int scrollOffset = 0;
    bool dragging = false;
    bool editMenuEnabled;
    std::unique_ptr<WEditMenu> editMenu;
    rfb::DeadKeyUtil deadKeys;
  };

}

#endif
