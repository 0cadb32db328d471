#ifndef LIBS_FT_TX_DOWNLOADSUI_H
#define LIBS_FT_TX_DOWNLOADSUI_H

#include "lib1/plat/LinkedPtr.h"
#include "lib1/plat/Timer.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WImage.h"
#include "lib2/wvw/WLabelMarkedUp.h"
#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WRootMenu.h"
#include "lib2/wvw/WViewport.h"
#include "libs/ft/DownloadsDialog.h"
#include "libs/ft/tx/FileIcon.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qnutil { class Font; }
namespace wvw { class WMenuItem; }

namespace ft {

  // The list of downloads in the file-transfer window: rows painted by the
  // widget itself inside a vertically scrolling viewport, with a help text
  // while the list is empty.
  class DownloadsUI : public wvw::WLayout, public wvw::WViewportChild,
                      public plat::Timer::Callback, public DownloadsDialog::UI {
  public:
    // What the view asks of the window it lives in.
    class Owner {
    public:
      virtual ~Owner() {}
      virtual void showWindow() = 0;
      virtual void setClearEnabled(bool enabled) = 0;
      virtual void notifyFinished() = 0;
      virtual void notifyFailed() = 0;
      // The information box titled "File Transfer", shown without a modal
      // loop while the window's input is blocked.
      virtual void showInformation(const char* text) = 0;
    };

    class Item : public DownloadsDialog::Download {
    public:
      explicit Item(DownloadsUI* view) : view(view) {}
      void setIcon(const char* path) override;
      void setMultipleIcon() override;
      void setTitle(const char* text) override;
      void setProgress(uint16_t progress) override;
      void showProgress() override;
      void hideProgress() override;
      void setStatus(const char* text, bool failed) override;
      void setActions(int count, const int* actions) override;

      int height() const { return (progressShown ? 76 : 64) + statusExtra; }
      bool offers(int action) const;
      // The offered actions that have a button, in order.
      std::vector<int> buttons() const;

      std::vector<int> actions;
      DownloadsUI* view;
      bool progressShown = false;
      bool selected = false;
      bool failedMark = false;
      uint16_t fraction = 0;
      int hoverButton = -1;
      std::string title, status;
      // The status as drawn, one line each, none wider than its rectangle;
      // the lines after the first make the row taller by statusExtra.
      std::vector<std::string> statusLines;
      int statusExtra = 0;
      int top = 0;
      wvw::WImage icon;
    };

    // Opens a file URI with the desktop; the seam tests replace.
    typedef bool (*UrlOpener)(const char* url);

    DownloadsUI(ShareDownloader* downloader, Owner* owner, bool server, wvw::WViewport* viewport);
    ~DownloadsUI() override;

    bool pointerMove(const rfb::Point& pos, wvw::Widget* w) override;
    bool buttonDown(int button, wvw::Widget* w) override;
    bool buttonUp(int button, wvw::Widget* w) override;
    bool keyEvent(unsigned keysym, bool down, wvw::Widget* w) override;
    bool activated(wvw::Widget* w) override;
    bool resized(wvw::Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override { return rfb::Point(1, 1); }
    bool canTakeFocus() override;
    void setSize(int w, int h) override;

    void showWindow() override;
    DownloadsDialog::Download* createRow() override { return new Item(this); }
    void addRow(DownloadsDialog::Download* row) override;
    void removeRow(DownloadsDialog::Download* row) override;
    void openPath(const char* path) override;
    void setClearEnabled(bool enabled) override { owner->setClearEnabled(enabled); }
    void notifyFinished() override { owner->notifyFinished(); }
    void notifyFailed() override { owner->notifyFailed(); }

    void scrollTo(const rfb::Point& offset) override;
    bool timerExpired(plat::Timer*) override { return false; }

    // The owner's Clear button.
    void clear() { model->clearFinished(); }

    DownloadsDialog* getModel() { return model.get(); }
    const std::vector<Item*>& getRows() const { return rows; }
    wvw::WLabelMarkedUp* getLabel() { return &label; }
    wvw::WRootMenu* getRowMenu() { return &rowMenu; }

    // Row geometry, in row coordinates.
    rfb::Rect iconRect(const Item* row) const;
    rfb::Rect failRect(const Item* row) const;
    rfb::Rect buttonsRect(const Item* row) const;
    rfb::Rect progressRect(const Item* row) const;
    rfb::Rect titleRect(const Item* row) const;
    // All its lines.
    rfb::Rect statusRect(const Item* row) const;

    // "file://" and the path with every byte outside the unreserved set
    // and '/' percent-encoded.
    static std::string fileUri(const char* path);
    static UrlOpener urlOpener;

  private:
    // Whether the row's height changed.
    bool wrapStatus(Item* row);
    void relayout();
    void repaintRow(const Item* row, const rfb::Rect& r);
    void scrollIntoView(Item* row);
    void setSelected(Item* row, bool on);
    void triggerAction(Item* row, int action);
    void showRowMenu(Item* row);
    void closeRowMenu();
    Item* selectedRow() const;
    int totalHeight() const;

    // Made on the first icon: the desktop libraries load only when a
    // download shows.
    FileIcon* icons();
    std::unique_ptr<FileIcon> iconSource;
    Owner* owner;
    wvw::WLabelMarkedUp label;
    wvw::Style labelStyle;
    wvw::WViewport* viewport;
    std::vector<Item*> rows;
    Item* hoverRow = nullptr;
    Item* pressedRow = nullptr;
    int pressedButton = -1;
    int scrollY = 0;
    plat::LinkedPtr<qnutil::Font> titleFont, statusFont;
    std::unique_ptr<wvw::WImage> buttonImages[8], hoverImages[8];
    wvw::WImage failImage;
    wvw::WRootMenu rowMenu;
    std::map<wvw::WMenuItem*, int> menuActions;
    // The row the menu was opened on.
    Item* menuRow = nullptr;
    plat::Timer clickTimer;
    std::unique_ptr<DownloadsDialog> model;
  };

}

#endif
