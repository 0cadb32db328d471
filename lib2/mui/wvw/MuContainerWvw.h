#ifndef LIB2_MUI_WVW_MUCONTAINERWVW_H
#define LIB2_MUI_WVW_MUCONTAINERWVW_H

#include "lib2/mui/MuContainer.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/wvw/WLayout.h"

#include <type_traits>

namespace mui {

  // What the layout, frame and scroll back-ends share: a child's widget
  // enters the holder widget last when the model takes the child and
  // leaves it before the model deletes the child, and a resize of the
  // container's own widget lays the children out again.
  template <class Model> class MuContainerWvw : public Model, public wvw::WInputHandler {
  public:
    using Model::Model;

    void addChild(MuElement* element) override {
      if constexpr (std::is_base_of<MuContainerSingle, Model>::value) {
        // A single container replaces its child: the old widget goes too.
        MuElement* old = Model::childAt(0);
        if (old && old != element) holder()->removeChild(MuCommonWvw::widgetOf(old));
      }
      Model::addChild(element);
      holder()->addChild(MuCommonWvw::widgetOf(element));
      this->layoutChildren();
    }

    void removeChild(MuElement* element) override {
      holder()->removeChild(MuCommonWvw::widgetOf(element));
      Model::removeChild(element);
      this->layoutChildren();
    }

    // A live container emptied for new children, as a page that changes
    // its rows is: the holder must not keep the widgets of deleted ones.
    void destroyChildren() override { destroyChildWidgets(); }

    bool resized(wvw::Widget* w) override {
      if (w == MuCommonWvw::widgetOf(this)) this->layoutChildren();
      return false;
    }

  protected:
    // Where the children's widgets sit.
    virtual wvw::WLayout* holder() = 0;

    // For destructors: the children and their widgets go while the holder
    // is still there.
    void destroyChildWidgets() {
      for (int i = Model::childCount() - 1; i >= 0; i--)
        holder()->removeChild(MuCommonWvw::widgetOf(Model::childAt(i)));
      Model::destroyChildren();
    }
  };

}

#endif
