#ifndef LIB1_PLAT_LINKEDPTR_H
#define LIB1_PLAT_LINKEDPTR_H

#include <memory>

namespace plat {

  // A shared-ownership handle: copies share the object and the last handle
  // to let go deletes it. Caches hand these out so that every user keeps
  // the object alive without knowing the others.
  template<class T> class LinkedPtr {
  public:
    LinkedPtr() {}
    // Takes ownership of object (made with new), or holds nothing.
    explicit LinkedPtr(T* object) : p(object) {}
    // Shares an object that shared_ptr handles already own.
    explicit LinkedPtr(std::shared_ptr<T> shared) : p(std::move(shared)) {}

    // Leaves the object to its other owners, deleting it when there are
    // none, and takes ownership of object.
    void reset(T* object = nullptr) { p.reset(object); }

    T* get() const { return p.get(); }
    T* operator->() const { return p.get(); }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
    // True when this handle is the object's only owner.
    bool unique() const { return p.use_count() == 1; }
    bool operator==(const LinkedPtr& other) const { return p == other.p; }
    bool operator!=(const LinkedPtr& other) const { return p != other.p; }

  private:
    std::shared_ptr<T> p;
  };

}

#endif
