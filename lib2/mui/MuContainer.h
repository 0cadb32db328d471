#ifndef LIB2_MUI_MUCONTAINER_H
#define LIB2_MUI_MUCONTAINER_H

#include "lib2/mui/MuElement.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace mui {

  // An element that owns child elements and places them.
  class MuContainer : public MuElement {
  public:
    MuContainer(MuElement* parent, const char* name) : MuElement(parent, name, nullptr) {}

    // Negative indexes count from the end; out of range gives null.
    virtual MuElement* childAt(int index) = 0;
    virtual int childCount() = 0;
    // Takes ownership.
    virtual void addChild(MuElement* element) = 0;
    // Deletes the child.
    virtual void removeChild(MuElement* element) = 0;
    virtual void layoutChildren() {}
    virtual void destroyChildren() {}

    bool isLocked() override;
    void setSize(MuSize size) override;
    MuElement* findChild(const char* path) override;
    void updateLayout() override { layoutChildren(); }
    const char* typeName() override { return "container"; }

    void destroyChild(MuElement* element);

    // What every create function does with the element its hook made.
    template <class T> static T* adopt(MuContainer* parent, T* element) {
      parent->addChild(element);
      return element;
    }

  protected:
    // Helpers of containers keeping their children as entries with an
    // owned element: negative indexes count from the end.
    template <class Entry> static MuElement* entryAt(std::vector<Entry>& entries, int index) {
      int n = static_cast<int>(entries.size());
      if (index < 0) index += n;
      return (index >= 0 && index < n) ? entries[index].element.get() : nullptr;
    }
    template <class Entry>
    static typename std::vector<Entry>::iterator findEntry(std::vector<Entry>& entries,
                                                           MuElement* element) {
      return std::find_if(entries.begin(), entries.end(),
                          [element](const Entry& e) { return e.element.get() == element; });
    }
    // Deletes the element before dropping its entry, so that the element's
    // destructor still sees its siblings.
    template <class Entry>
    static void eraseEntry(std::vector<Entry>& entries, typename std::vector<Entry>::iterator i) {
      std::unique_ptr<MuElement> gone = std::move(i->element);
      gone.reset();
      entries.erase(i);
    }
    // Last to first.
    template <class Entry> static void destroyEntries(std::vector<Entry>& entries) {
      while (!entries.empty()) eraseEntry(entries, entries.end() - 1);
    }
  };

  // A container of at most one child, placed inside a margin by the
  // back-end.
  class MuContainerSingle : public MuContainer {
  public:
    MuContainerSingle(MuElement* parent, const char* name);
    ~MuContainerSingle() override;

    virtual void setMargin(int width, int height) { margin = MuSize(width, height); }
    MuSize getMargin() const { return margin; }

    MuElement* childAt(int index) override;
    int childCount() override { return child ? 1 : 0; }
    void addChild(MuElement* element) override;
    void removeChild(MuElement* element) override;
    void destroyChildren() override { child.reset(); }

  protected:
    plat::DString dumpMargin(const char* element, const char* typeLine);

    MuSize margin;
    std::unique_ptr<MuElement> child;
  };

}

#endif
