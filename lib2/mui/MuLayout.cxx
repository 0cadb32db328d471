/*
 * Arranges child elements in one column or one row. Along that axis a child has a fixed extent,
 * its preferred extent or a weighted share of what is left; across it, a child fills the layout or
 * is aligned at its preferred size. The same rules answer the size queries, so nested layouts and
 * dialogs can ask for a height at a given width before placing anything. Hidden children are
 * skipped throughout.
 */
#include "lib2/mui/MuLayout.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/Mui.h"

#include <algorithm>

namespace {

  using mui::MuElement;

  // Extent on the layout's own axis, given the size on the other one: a height for a column, a
  // width for a row.
  int along(MuElement* e, bool vertical, int cross) {
    return vertical ? e->preferredHeight(cross) : e->preferredWidth(cross);
  }

  int across(MuElement* e, bool vertical, int along) {
    return vertical ? e->preferredWidth(along) : e->preferredHeight(along);
  }

  // A stretch child's share of the free space; weights adding up to 0 give
  // nothing rather than a division by zero.
  int share(int weight, int free, int weights) {
    if (weights == 0) return 0;
    // Multiplies in 64 bits so that large weights cannot overflow. Division rounds down: three
    // children of weight 1 sharing 100 get 33 each, and one pixel stays unused.
    return static_cast<int>(static_cast<long long>(weight) * free / weights);
  }

}

namespace mui {

  MuLayoutFactory muLayoutFactory = nullptr;

  MuLayout::MuLayout(MuContainer* parent, const char* name, int type_)
    : MuContainer(parent, name), spacing(Mui::metrics().layoutSpacing), type(type_) {}

  MuLayout::~MuLayout() { destroyChildren(); }

  MuLayout* MuLayout::create(MuContainer* parent, const char* name, int type) {
    PLAT_ASSERT(muLayoutFactory);
    return adopt(parent, muLayoutFactory(parent, name, type));
  }

  MuElement* MuLayout::childAt(int index) { return entryAt(children, index); }

  void MuLayout::addChild(MuElement* element) {
    PLAT_ASSERT(element);
    children.push_back(Entry{std::unique_ptr<MuElement>(element), Preferred, 0});
  }

  // Callers use the returned iterator at once, so they rely on fatalError not returning for an
  // element that is not a child.
  std::vector<MuLayout::Entry>::iterator MuLayout::find(MuElement* element) {
    auto i = findEntry(children, element);
    if (i == children.end()) {
      plat::AssertionFail fail("i != children.end()", __FILE__, __LINE__);
      plat::String child = element ? element->getPath() : plat::String();
      plat::String self = getPath();
      fail.addDetail("Element '%s' is not a child of '%s'", child ? child.get() : "",
                     self ? self.get() : "");
      plat::fatalError(fail);
    }
    return i;
  }

  void MuLayout::removeChild(MuElement* element) { eraseEntry(children, find(element)); }

  void MuLayout::destroyChildren() { destroyEntries(children); }

  void MuLayout::setChildPolicy(MuElement* element, int policy, int value) {
    auto i = find(element);
    i->policy = policy;
    // Means an extent in pixels for Fixed and a weight for Stretch; for Preferred, layoutChildren
    // overwrites it.
    i->value = value;
  }

  void MuLayout::moveChild(MuElement* element, int where, MuElement* reference) {
    auto i = find(element);
    // Moving the entry out keeps the element alive while its old slot is erased.
    Entry entry = std::move(*i);
    children.erase(i);
    // Looked up only after the erase, which shifts entries and invalidates iterators. Moving A
    // after B in A, B, C leaves B, C and then gives B, A, C.
    auto ref = findEntry(children, reference);
    // The end is also the fallback when the reference is not found, which includes an element used
    // as its own reference.
    auto at = children.end();
    if (where == Front)
      at = children.begin();
    else if (where == Before && ref != children.end())
      at = ref;
    else if (where == After && ref != children.end())
      at = ref + 1;
    children.insert(at, std::move(entry));
    childrenReordered();
    layoutChildren();
  }

  // In a row 300 wide with spacing 10, a fixed child of 50, a preferred one of 70 and stretch
  // weights 1 and 2 leave 300 - 30 - 120 = 150. The stretch children get 50 and 100, and the
  // positions are 0, 60, 140 and 200.
  void MuLayout::layoutChildren() {
    if (type != Vertical && type != Horizontal) return;
    bool v = type == Vertical;
    MuSize size = getSize();
    int length = v ? size.height : size.width;
    int cross = v ? size.width : size.height;
    int n = 0, fixed = 0, weights = 0;
    for (Entry& e : children) {
      if (!e.element->isShown()) continue;
      n++;
      switch (e.policy & AxisMask) {
      case Fixed:
        fixed += e.value;
        break;
      case Stretch:
        weights += e.value;
        break;
      case Preferred:
        // Kept in the entry so that the second pass uses the same extent without asking again.
        e.value = along(e.element.get(), v, cross);
        fixed += e.value;
        break;
      }
    }
    int free = length - (n - 1) * spacing - fixed;
    int pos = 0;
    for (Entry& e : children) {
      if (!e.element->isShown()) continue;
      int extent = (e.policy & AxisMask) == Stretch ? share(e.value, free, weights) : e.value;
      int crossSize = cross, crossPos = 0;
      int align = e.policy & CrossMask;
      if (align) {
        int preferred = across(e.element.get(), v, extent);
        // Only a child smaller than the layout is aligned; otherwise it fills the cross size from
        // 0. With cross 100 and preferred 40, End places it at 60 and Centre at 30.
        if (preferred < cross) {
          crossSize = preferred;
          if (align == End)
            crossPos = cross - preferred;
          else if (align == Centre)
            crossPos = (cross - preferred) / 2;
        }
      }
      e.element->setPosition(v ? MuPoint(crossPos, pos) : MuPoint(pos, crossPos));
      e.element->setSize(v ? MuSize(crossSize, extent) : MuSize(extent, crossSize));
      pos += extent + spacing;
    }
  }

  // There is no free space to divide here, so stretch children count with their preferred extent,
  // not their weight.
  int MuLayout::preferredAlong(int cross) {
    bool v = type == Vertical;
    int n = 0, total = 0;
    for (Entry& e : children) {
      if (!e.element->isShown()) continue;
      n++;
      total += (e.policy & AxisMask) == Fixed ? e.value : along(e.element.get(), v, cross);
    }
    return total + (n - 1) * spacing;
  }

  // The result is the largest cross size among the children, each asked at the extent it would get
  // within length.
  int MuLayout::preferredAcross(int length) {
    bool v = type == Vertical;
    int n = 0, best = 0, fixed = 0, weights = 0;
    for (Entry& e : children) {
      if (!e.element->isShown()) continue;
      n++;
      int kind = e.policy & AxisMask;
      if (kind == Stretch) {
        weights += e.value;
      } else if (kind == Preferred) {
        // The cross size is what is being worked out, so 0 is passed in its place.
        int a = along(e.element.get(), v, 0);
        best = std::max(best, across(e.element.get(), v, a));
        fixed += a;
      } else {
        best = std::max(best, across(e.element.get(), v, e.value));
        fixed += e.value;
      }
    }
    // Stretch extents depend on the total of all the other children, so those children are
    // measured in a second loop.
    int free = length - (n - 1) * spacing - fixed;
    for (Entry& e : children)
      if (e.element->isShown() && (e.policy & AxisMask) == Stretch)
        best = std::max(best, across(e.element.get(), v, share(e.value, free, weights)));
    return best;
  }

  int MuLayout::preferredWidth(int height) {
    // A column's width runs across its axis and a row's along it; preferredHeight is the mirror
    // image.
    return type == Vertical ? preferredAcross(height) : preferredAlong(height);
  }

  int MuLayout::preferredHeight(int width) {
    return type == Vertical ? preferredAlong(width) : preferredAcross(width);
  }

  plat::DString MuLayout::dumpState() {
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element Layout\ntype %s\n", type == Vertical ? "Vertical" : "Horizontal");
    return s;
  }

}
