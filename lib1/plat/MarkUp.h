#ifndef LIB1_PLAT_MARKUP_H
#define LIB1_PLAT_MARKUP_H

// The caret mark-up of help texts, the about box and notices: "^b" bold,
// "^u" underlined, "^n" normal, "^N{" ... "^}" link number N, "^m" with one
// of "+-0@" for margins and "^^" for a caret. parse hands the plain runs
// with their style and link to a handler.

#include "lib1/plat/DString.h"

namespace plat {

  class MarkUp {
  public:
    enum Style { Normal = 0, Bold = 1, Underlined = 2 };

    class Handler {
    public:
      virtual ~Handler() {}
      // A run never spans two lines and has one style and link; a run that
      // is only an empty line's line break is a paragraph break.
      virtual void text(const char* run, int style, int link, bool paragraphBreak) = 0;
      virtual void margin(char op) { (void)op; }
    };

    class LinkCallback {
    public:
      virtual ~LinkCallback() {}
      virtual void linkClicked(int link) = 0;
    };

    // Breaks runs into lines at spaces and tabs for a drawing callback and
    // measures the result. Units are the callback's.
    class Layout : public Handler {
    public:
      struct Rect {
        int left, top, right, bottom;
      };

      class Callback {
      public:
        virtual ~Callback() {}
        virtual void setStyle(int style, int link) = 0;
        virtual int lineHeight() = 0;
        // Width of the UTF-8 range in the current style.
        virtual int textWidth(const char* begin, const char* end) = 0;
        // The owner decides whether this draws or only records.
        virtual void drawText(const char* begin, const char* end, const Rect& r) = 0;
      };

      // A width of 0 or less is unlimited.
      Layout(Callback* callback, int width);

      void text(const char* run, int style, int link, bool paragraphBreak) override;
      void margin(char op) override;

      int extentWidth() const { return extentWidth_; }
      int extentHeight() const { return extentHeight_; }

    private:
      void draw(const char* begin, const char* end, int w, int step);

      Callback* callback;  // not owned
      int x;
      int y;
      int extentWidth_;
      int extentHeight_;
      int margin_;
      int width;
    };

    // The plain text of a mark-up, line breaks included.
    class Stripper : public DString, public Handler {
    public:
      explicit Stripper(const char* markUp);
      void text(const char* run, int style, int link, bool paragraphBreak) override;
    };

    // Throws plat::Exception on malformed mark-up; runs before the fault
    // have already reached the handler.
    static void parse(const char* markUp, Handler* handler);
  };

}

#endif
