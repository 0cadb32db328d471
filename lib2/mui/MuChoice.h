#ifndef LIB2_MUI_MUCHOICE_H
#define LIB2_MUI_MUCHOICE_H

#include "lib2/mui/MuContainer.h"

namespace mui {

  // A drop-down list of items with ids beside a text field; the style is
  // the back-end's (bit 0 editable, bit 1 completes typed text).
  class MuChoice : public MuElement {
  public:
    MuChoice(MuContainer* parent, const char* name, const char* label)
      : MuElement(parent, name, label) {}

    static MuChoice* create(MuContainer* parent, const char* name, const char* label, int style = 0);

    virtual void setSelected(int id) = 0;
    // The id of the item whose text is in the field, -1 when none.
    virtual int getSelected() = 0;
    virtual int itemCount() = 0;
    virtual void setText(const char* text) = 0;
    virtual plat::String getText() = 0;
    // Adds or replaces; items stay in id order.
    virtual void setItem(int id, const char* text) = 0;
    virtual void removeItem(int id) = 0;
    virtual void clear() = 0;

    const char* typeName() override { return "choice"; }
    plat::DString dumpState() override;
  };

  typedef MuChoice* (*MuChoiceFactory)(MuContainer* parent, const char* name, const char* label,
                                       int style);
  extern MuChoiceFactory muChoiceFactory;

}

#endif
