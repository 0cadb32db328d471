#ifndef LIB2_MUI_MULAYOUT_H
#define LIB2_MUI_MULAYOUT_H

#include "lib2/mui/MuContainer.h"

#include <vector>

namespace mui {

  // A box of children along one axis. Each child's policy says how it is
  // sized along the axis (low four bits) and placed across it (next four).
  class MuLayout : public MuContainer {
  public:
    enum Type { Vertical = 0, Horizontal = 1 };
    enum Policy {
      Preferred = 0, Fixed = 1, Stretch = 2, AxisMask = 15,
      Fill = 0, Start = 16, End = 32, Centre = 48, CrossMask = 240
    };
    enum Where { Front = 0, Back = 1, Before = 2, After = 3 };

    MuLayout(MuContainer* parent, const char* name, int type);
    ~MuLayout() override;

    static MuLayout* create(MuContainer* parent, const char* name, int type);

    MuElement* childAt(int index) override;
    int childCount() override { return static_cast<int>(children.size()); }
    void addChild(MuElement* element) override;
    void removeChild(MuElement* element) override;
    void layoutChildren() override;
    void destroyChildren() override;

    virtual void setChildPolicy(MuElement* element, int policy, int value);
    virtual void childrenReordered() {}

    void moveChild(MuElement* element, int where, MuElement* reference = nullptr);

    void setSize(MuSize size) override { MuContainer::setSize(size); }
    int preferredWidth(int height) override;
    int preferredHeight(int width) override;
    const char* typeName() override { return "layout"; }
    plat::DString dumpState() override;

    int getType() const { return type; }
    // Pixels between neighbouring shown children; owners set it directly.
    int spacing;

  protected:
    struct Entry {
      std::unique_ptr<MuElement> element;
      int policy;
      int value;
    };

    std::vector<Entry>::iterator find(MuElement* element);
    // Size along (alongAxis) or across the box for the given other size.
    int preferredAlong(int cross);
    int preferredAcross(int along);

    int type;
    std::vector<Entry> children;
  };

  typedef MuLayout* (*MuLayoutFactory)(MuContainer* parent, const char* name, int type);
  extern MuLayoutFactory muLayoutFactory;

}

#endif
