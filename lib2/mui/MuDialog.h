#ifndef LIB2_MUI_MUDIALOG_H
#define LIB2_MUI_MUDIALOG_H

#include "lib2/mui/MuContainer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mui {

  class MuDialog;
  class MuFrame;
  class MuImage;
  class MuLayout;
  class MuStatic;

  // Asked first when Return (0) or Escape (1) reaches a dialog.
  class ActionKeyCallback {
  public:
    virtual bool handleAction(int which, MuDialog* dialog) = 0;
    virtual ~ActionKeyCallback() {}
  };

  // The first pointer button went down in a dialog's window; true consumes it.
  class ClickCallback {
  public:
    virtual bool clicked(MuDialog* dialog) = 0;
    virtual ~ClickCallback() {}
  };

  // The root of an element tree: one top-level window whose panels are
  // placed as headers, bodies or footers. The dialog-window back-end makes
  // the window and overrides the window operations.
  class MuDialog : public MuContainer {
  public:
    enum Flags {
      FixedSize = 0x1, NoHide = 0x2, DisableClose = 0x4, Modal = 0x8, AppModal = 0x10,
      Popup = 0x20, SizeFromContent = 0x40, KeepAbove = 0x80, Undecorated = 0x100,
      OwnBorder = 0x200, Notification = 0x400, AutoHiding = 0x800
    };
    enum Placement { Body = 0, Header = 1, Footer = 2 };
    enum Special { Default = 0, Cancel = 1 };

    class MoveCallback {
    public:
      virtual bool canMoveFrom(MuDialog* dialog, MuElement* element, MuPoint point) = 0;
      virtual ~MoveCallback() {}
    };

    // The title, the full size and the parent toolkit window are the
    // back-end's.
    MuDialog(const char* name, const char* title, MuSize size, uint32_t flags, MuDialog* parentDialog,
             void* parentNative);
    ~MuDialog() override;

    static MuDialog* create(const char* name, const char* title, MuSize size, uint32_t flags,
                            MuDialog* parentDialog = nullptr, void* parentNative = nullptr);
    // The dialog at the top of the element's tree, or null.
    static MuDialog* fromElement(MuElement* element);

    virtual void setMinSize(MuSize) {}
    // The back-end's toolkit window object, of the type its windows share
    // (the toolkit's plain window, whatever kind of window it is).
    virtual void* nativeWindow() { return nullptr; }
    // Before showing: the toolkit window the dialog belongs to and stays
    // above (null: none).
    virtual void aboutToShow(void* /*ownerWindow*/) {}
    virtual void setSpecialButton(int kind, MuElement* element);
    virtual void setTitle(const char* title) = 0;
    virtual MuSize screenSize() = 0;
    virtual void focusChanged(MuElement*) {}

    MuElement* childAt(int index) override;
    int childCount() override { return static_cast<int>(panels.size()); }
    // Adds a body panel.
    void addChild(MuElement* element) override;
    void removeChild(MuElement* element) override;
    void destroyChildren() override;
    void layoutChildren() override;

    void setPosition(MuPoint position) override;
    void updateLayout() override;
    const char* typeName() override { return "dialog"; }
    plat::DString dumpState() override;

    void setPanelPlacement(MuElement* element, int placement);
    // Refused (false, no event) while closing is disabled.
    bool close();
    static bool keyToSpecialButton(uint32_t key, int* which);
    bool pressSpecialButton(int which);
    bool handleKey(uint32_t key);
    void fitHeight();
    static std::shared_ptr<MoveCallback> moveExceptButtons();

    int getIndex() const { return index; }
    uint32_t getDialogFlags() const { return dialogFlags; }
    // An element of this dialog is going: it can no longer be pressed by key.
    void forgetElement(MuElement* element);
    MuDialog* getParentDialog() const { return parentDialog; }
    bool isPositioned() const { return positioned; }
    MuElement* specialButton(int kind) const { return special[kind]; }
    int bodyMargin() const { return margin; }
    void setBodyMargin(int m) { margin = m; }
    int givenHeight() const { return height; }

    ActionKeyCallback* keyCallback = nullptr;
    ClickCallback* clickCallback = nullptr;
    std::shared_ptr<MoveCallback> moveCallback;

  protected:
    struct Panel {
      std::unique_ptr<MuElement> element;
      int placement;
    };

    int index;
    std::vector<Panel> panels;
    uint32_t dialogFlags;
    int height;
    int margin;
    MuDialog* parentDialog;
    bool positioned = false;
    MuElement* special[2] = {nullptr, nullptr};
  };

  typedef MuDialog* (*MuDialogFactory)(const char* name, const char* title, MuSize size,
                                       uint32_t flags, MuDialog* parentDialog, void* parentNative);
  extern MuDialogFactory muDialogFactory;

  // A white banner above a dialog's body: a heading text and an image.
  class MuDialogBanner {
  public:
    MuDialogBanner(MuDialog* dialog, const char* name, bool headerStyle);
    ~MuDialogBanner();
    MuDialogBanner(const MuDialogBanner&) = delete;
    MuDialogBanner& operator=(const MuDialogBanner&) = delete;

    void setMessage(const char* text, const char* imageName, MuSize size);

    MuFrame* getFrame() const { return frame; }

  private:
    MuDialog* dialog;
    MuFrame* frame;
    MuLayout* vertLayout;
    MuLayout* layout;
    MuFrame* textFrame;
    MuStatic* text;
    MuImage* logo;
  };

}

#endif
