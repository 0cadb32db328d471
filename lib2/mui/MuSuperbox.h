#ifndef LIB2_MUI_MUSUPERBOX_H
#define LIB2_MUI_MUSUPERBOX_H

#include "lib2/mui/MuContainer.h"

#include <cstdint>
#include <memory>

namespace mui {

  class MuDialog;

  // A text field with a drop-down pop-up dialog that its owner fills.
  class MuSuperbox : public MuElement {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // True when the owner consumed the key.
      virtual bool keyPressed(MuSuperbox* superbox, uint32_t keysym) = 0;
    };

    // The pop-up is named after the dialog and the superbox's path.
    MuSuperbox(MuContainer* parent, const char* name, const char* label, Callback* callback,
               int popupHeight);
    ~MuSuperbox() override;

    static MuSuperbox* create(MuContainer* parent, const char* name, const char* label,
                              Callback* callback, int popupHeight);

    virtual MuElement* selfIfRoot(const char* path) { return path ? nullptr : this; }
    // Shown, the pop-up hangs below the text field, as high as its content
    // asks but no higher than the height it was made with.
    virtual void setPopupShown(bool shown);
    // Places and sizes the pop-up again, for content that changed.
    void fitPopup();
    virtual plat::String getText() = 0;
    // Raises no event.
    virtual void setText(const char* text) = 0;
    // Where the text field lies inside the superbox.
    virtual MuRect getTextRect() = 0;

    // For keys typed into the field: true when consumed.
    bool handleKey(uint32_t keysym);

    MuDialog* getPopup() const { return popup.get(); }
    const char* typeName() override { return "superbox"; }
    plat::DString dumpState() override;

  protected:
    Callback* callback;
    std::unique_ptr<MuDialog> popup;
    int maxPopupHeight;
  };

  typedef MuSuperbox* (*MuSuperboxFactory)(MuContainer* parent, const char* name, const char* label,
                                           MuSuperbox::Callback* callback, int popupHeight);
  extern MuSuperboxFactory muSuperboxFactory;

}

#endif
