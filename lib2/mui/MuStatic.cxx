/*
 * Creates text elements through a factory that must be set first, and pairs two of them as caption
 * and value. The pair sits in a horizontal layout, where setLabelWidth turns two signed numbers
 * into sizing policies and the metrics decide how captions align and where the gap goes.
 */
#include "lib2/mui/MuStatic.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/Mui.h"

#include <algorithm>

namespace mui {

  MuStaticFactory muStaticFactory = nullptr;

  MuStatic* MuStatic::create(MuContainer* parent, const char* name, const char* text, int type) {
    PLAT_ASSERT(muStaticFactory);
    return MuContainer::adopt(parent, muStaticFactory(parent, name, text, type));
  }

  void MuStatic::setText(const char* text, bool bold_, bool noWrap_) {
    // The label is set only when the text differs, while both flags are stored on every call.
    if (textDiffers(label, text)) setLabel(text);
    bold = bold_;
    noWrap = noWrap_;
  }

  plat::DString MuStatic::dumpState() {
    static const char* const names[] = {"Text",    "LeftText", "CenteredText", "RightText",
                                        "Heading", "Detail",   "Selectable",   "HorizontalLine"};
    plat::DString s = MuElement::dumpState();
    // A type outside 0 to 7 prints an empty name instead of indexing past the table.
    s.appendFormat("element Static\ntype %s\nbold %d\n", (type >= 0 && type <= 7) ? names[type] : "",
                   bold ? 1 : 0);
    return s;
  }

  MuLabelledItem::MuLabelledItem(MuContainer* parent, const char* name, const char* captionText,
                                 const char* valueText, int valueType) {
    layout = MuLayout::create(parent, name, MuLayout::Horizontal);
    bool right = Mui::metrics().rightAlignedCaptions;
    caption = MuStatic::create(layout, "label", captionText, right ? MuStatic::RightText : MuStatic::Text);
    value = MuStatic::create(layout, "item", valueText, valueType);
    setLabelWidth(0, -1);
  }

  void MuLabelledItem::setLabelWidth(int c, int v) {
    int gap = Mui::metrics().labelGap;
    bool right = Mui::metrics().rightAlignedCaptions;
    // With a fixed caption width the value starts at c either way: for c 100 and gap 8, a
    // right-aligned caption gets 92 plus the gap, a left-aligned one 100 with no spacing.
    layout->spacing = (right || c <= 0) ? gap : 0;
    if (c < 0)
      layout->setChildPolicy(caption, MuLayout::Stretch, -c);
    else if (c > 0)
      layout->setChildPolicy(caption, MuLayout::Fixed, right ? std::max(0, c - gap) : c);
    else
      layout->setChildPolicy(caption, MuLayout::Preferred, 0);
    if (v < 0)
      layout->setChildPolicy(value, MuLayout::Stretch, -v);
    else
      layout->setChildPolicy(value, v > 0 ? MuLayout::Fixed : MuLayout::Preferred, v);
  }

}
