#ifndef LIB2_MUI_MUELEMENT_H
#define LIB2_MUI_MUELEMENT_H

#include "lib1/plat/DString.h"
#include "lib1/plat/String.h"
#include "lib2/mui/MuGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mui {

  class MuDialog;
  class MuElement;

  // The back-end peer of one element, owning the real widget.
  class MuCommon {
  public:
    virtual ~MuCommon() {}
    virtual void setShown(bool shown) = 0;
    virtual bool isShown() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setFocus() = 0;
    virtual bool hasFocus() = 0;
    virtual void setTooltip(const char* text) = 0;
    virtual void setSize(MuSize size) = 0;
    virtual MuSize getSize() = 0;
    virtual int preferredWidth(int height) = 0;
    virtual int preferredHeight(int width) = 0;
    virtual void setPosition(MuPoint position) = 0;
    virtual MuPoint getPosition() = 0;
  };

  // Listener of element events; the dispatcher calls the handler of the
  // event. Observers needing RowActivated or TakeFocus override notify.
  class MuObserver {
  public:
    virtual void notify(MuElement* element, int event);
    virtual void activated(MuElement*) {}
    virtual void changed(MuElement*) {}
    virtual void closed(MuDialog*) {}
    virtual ~MuObserver() {}
  };

  // A node of a dialog's element tree. It never draws: its peer does.
  class MuElement {
  public:
    enum Event { Changed = 0, Activated = 1, RowActivated = 2, CloseRequest = 3, TakeFocus = 4 };
    enum Flag { Disabled = 1, Locked = 2 };

    MuElement(MuElement* parent, const char* name, const char* label);
    virtual ~MuElement();
    MuElement(const MuElement&) = delete;
    MuElement& operator=(const MuElement&) = delete;

    virtual void setShown(bool shown);
    virtual bool isShown();
    virtual bool isLocked();
    virtual void setFocus();
    virtual bool hasFocus();
    virtual void setTooltip(const char* text);
    virtual void setSize(MuSize size);
    virtual MuSize getSize();
    virtual void setPosition(MuPoint position);
    virtual MuPoint getPosition();
    virtual MuPoint getPositionInDialog();
    virtual int preferredWidth(int height);
    virtual int preferredHeight(int width);
    virtual void setBackground(MuColour) {}
    virtual void setLabelWidth(int) {}
    virtual int labelWidth();
    virtual const char* typeName();
    virtual plat::DString dumpState();
    virtual plat::DString dumpItems() { return plat::DString(); }
    virtual MuElement* findChild(const char* path);
    virtual void updateLayout() {}
    virtual void stateChanged() {}

    void setEnabled(bool enabled);
    void setLocked(bool locked);
    bool isVisible();
    void addObserver(MuObserver* observer, bool add = true);
    // Tells the observers of this element, then those of every ancestor.
    void notify(MuElement* source, int event);
    // The dotted path below the dialog; null for the dialog itself.
    plat::String getPath();

    MuElement* getParent() const { return parent; }
    const char* getName() const { return name; }
    const char* getLabel() const { return label; }
    uint32_t getFlags() const { return flags; }
    MuCommon* getPeer() const { return peer.get(); }
    // The back-end constructor hands over its peer.
    void setPeer(MuCommon* p) { peer.reset(p); }

  protected:
    void setLabel(const char* text) { label = plat::String(text); }
    void setFlag(uint32_t bit, bool on);

    std::unique_ptr<MuCommon> peer;
    std::vector<MuObserver*> observers;
    plat::String label;
    plat::String name;
    MuElement* parent;
    uint32_t flags = 0;
  };

  // A text in the escaped one-line form of configuration files.
  plat::String escaped(const char* text);

}

#endif
