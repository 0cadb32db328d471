#ifndef LIBS_FT_MANAGEDVECTOR_H
#define LIBS_FT_MANAGEDVECTOR_H

#include <vector>

namespace ft {

  // A vector that owns the elements its pointers point at.
  template <class T> class ManagedVector : public std::vector<T*> {
  public:
    ManagedVector() {}
    virtual ~ManagedVector() { clear(); }
    ManagedVector(const ManagedVector&) = delete;
    ManagedVector& operator=(const ManagedVector&) = delete;

    virtual void clear() {
      for (T* element : *this) delete element;
      std::vector<T*>::clear();
    }
  };

}

#endif
