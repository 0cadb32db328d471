#include "tests/lib2/mui/FakeBackend.h"

namespace {

  using namespace mui;

  template <class T> T* withPeer(T* element, bool shown = true) {
    element->setPeer(new fake::Peer(shown));
    return element;
  }

  class Choice : public MuChoice {
  public:
    using MuChoice::MuChoice;
    void setSelected(int id) override { text = items.count(id) ? items[id] : ""; }
    int getSelected() override {
      for (auto& i : items)
        if (i.second == text) return i.first;
      return -1;
    }
    int itemCount() override { return static_cast<int>(items.size()); }
    void setText(const char* t) override { text = t ? t : ""; }
    plat::String getText() override { return plat::String(text.c_str()); }
    void setItem(int id, const char* t) override { items[id] = t ? t : ""; }
    void removeItem(int id) override { items.erase(id); }
    void clear() override { items.clear(); }
    std::map<int, std::string> items;
    std::string text;
  };

  class Slider : public MuSlider {
  public:
    using MuSlider::MuSlider;
    void setValue(int v) override { value = v; }
    int getValue() override { return value; }
    void setRange(int lo, int hi) override { minimum = lo, maximum = hi; }
    int getMinimum() override { return minimum; }
    int getMaximum() override { return maximum; }
    int value = 0, minimum = 0, maximum = 100;
  };

  class Static : public MuStatic {
  public:
    using MuStatic::MuStatic;
    void setTextColour(MuColour) override {}
  };

  // Back-end containers remove their children before their own widget.
  template <class Base> class Container : public Base {
  public:
    using Base::Base;
    ~Container() override { this->destroyChildren(); }
  };

  class AutoHider : public MuAutoHider {
  public:
    AutoHider(const char* name, MuSize size, int edge, int visible, ui::AutoHider::Callback* cb)
      : MuAutoHider(cb), slider(edge, visible, this),
        panel(new fake::Dialog(name, "", size, MuDialog::Popup | MuDialog::AutoHiding, nullptr,
                               nullptr)) {
      engine = &slider;
    }
    MuDialog* dialog() override { return panel.get(); }
    void attachTo(void*) override {}
    ui::AutoHider slider;
    std::unique_ptr<MuDialog> panel;
  };

  void install() {
    muAutoHiderFactory = [](const char* name, MuSize size, int edge, int visible,
                            ui::AutoHider::Callback* cb) -> MuAutoHider* {
      return new AutoHider(name, size, edge, visible, cb);
    };
    muButtonFactory = [](MuContainer* p, const char* n, const char* l, int type, int flags,
                         MuSize) { return withPeer(new MuButton(p, n, l, type, flags)); };
    muCheckFactory = [](MuContainer* p, const char* n, const char* l, int type,
                        MuElement* with) -> MuCheck* {
      return withPeer(new fake::Check(p, n, l, type, with));
    };
    muChoiceFactory = [](MuContainer* p, const char* n, const char* l, int) -> MuChoice* {
      return withPeer(new Choice(p, n, l));
    };
    muDialogFactory = [](const char* n, const char* t, MuSize s, uint32_t f, MuDialog* pd,
                         void* pn) -> MuDialog* { return new fake::Dialog(n, t, s, f, pd, pn); };
    muEditFactory = [](MuContainer* p, const char* n, const char* l, int type) -> MuEdit* {
      return withPeer(new fake::Edit(p, n, l, type));
    };
    muFrameFactory = [](MuContainer* p, const char* n, const char* t, int type) -> MuFrame* {
      return withPeer(new Container<MuFrame>(p, n, t, type));
    };
    muImageFactory = [](MuContainer* p, const char* n, const char* image, MuSize s) -> MuImage* {
      fake::Image* i = withPeer(new fake::Image(p, n));
      if (image) i->setImage(image, s);
      return i;
    };
    muLayoutFactory = [](MuContainer* p, const char* n, int type) -> MuLayout* {
      return withPeer(new Container<MuLayout>(p, n, type));
    };
    muListFactory = [](MuContainer* p, const char* n, int style, MuList::Callback* cb) -> MuList* {
      return withPeer(new fake::List(p, n, style, cb));
    };
    muPagerFactory = [](MuContainer* p, const char* n, int style) -> MuPager* {
      return withPeer(new Container<MuPager>(p, n, style));
    };
    muScrollFactory = [](MuContainer* p, const char* n, int style) -> MuScroll* {
      return withPeer(new Container<MuScroll>(p, n, style));
    };
    muSliderFactory = [](MuContainer* p, const char* n, int type) -> MuSlider* {
      return withPeer(new Slider(p, n, type));
    };
    muStaticFactory = [](MuContainer* p, const char* n, const char* t, int type) -> MuStatic* {
      return withPeer(new Static(p, n, t, type));
    };
    muSuperboxFactory = [](MuContainer* p, const char* n, const char* l, MuSuperbox::Callback* cb,
                           int h) -> MuSuperbox* {
      return withPeer(new fake::Superbox(p, n, l, cb, h));
    };
  }

  void uninstall() {
    muAutoHiderFactory = nullptr;
    muButtonFactory = nullptr;
    muCheckFactory = nullptr;
    muChoiceFactory = nullptr;
    muDialogFactory = nullptr;
    muEditFactory = nullptr;
    muFrameFactory = nullptr;
    muImageFactory = nullptr;
    muLayoutFactory = nullptr;
    muListFactory = nullptr;
    muPagerFactory = nullptr;
    muScrollFactory = nullptr;
    muSliderFactory = nullptr;
    muStaticFactory = nullptr;
    muSuperboxFactory = nullptr;
  }

}

namespace fake {

  std::function<void(Dialog*)> Dialog::modalLoop;

  Peer* peer(mui::MuElement* element) { return static_cast<Peer*>(element->getPeer()); }

  Dialog::Dialog(const char* name, const char* title_, mui::MuSize size, uint32_t flags,
                 mui::MuDialog* parentDialog, void* parentNative)
    : MuDialog(name, title_, size, flags, parentDialog, parentNative), title(title_ ? title_ : "") {
    Peer* p = new Peer(false);
    // Sized from content: the size is only recorded.
    p->size = size;
    setPeer(p);
  }

  void Dialog::setShown(bool shown) {
    if (shown) fitHeight();
    MuDialog::setShown(shown);
    if (shown && (getDialogFlags() & AppModal) && modalLoop) modalLoop(this);
  }

  Installed::Installed() {
    mui::Mui::setInstance(&mui);
    install();
  }

  Installed::~Installed() {
    uninstall();
    Dialog::modalLoop = nullptr;
  }

  Tree::Tree(const char* name, uint32_t flags) {
    dialog.reset(static_cast<Dialog*>(mui::MuDialog::create(name, "title", mui::MuSize(400, 300), flags)));
    panel = mui::MuLayout::create(dialog.get(), "panel", mui::MuLayout::Vertical);
  }

}
