#ifndef LIBS_RFBSEC_FACTORYMGR_H
#define LIBS_RFBSEC_FACTORYMGR_H

#include "lib1/plat/Exception.h"

#include <map>

namespace rfbsec {

  // A map from protocol number to the factory that builds it, standing in
  // for the factory interface Iface. The factories are not owned.
  template <class Iface> class FactoryMgr : public Iface {
  public:
    // Null erases the id.
    void registerFactory(int id, Iface* factory) {
      if (factory)
        factories[id] = factory;
      else
        factories.erase(id);
    }
    void removeFactory(Iface* factory) {
      for (auto it = factories.begin(); it != factories.end();)
        it = it->second == factory ? factories.erase(it) : std::next(it);
    }

  protected:
    // kind names the number in the refusal ("Security type").
    Iface* lookup(int id, const char* kind) const {
      auto it = factories.find(id);
      if (it == factories.end()) throw plat::ExceptionFmt("%s %d not supported", kind, id);
      return it->second;
    }
    std::map<int, Iface*> factories;
  };

  // A factory that registers itself with its manager under up to two ids
  // (0: none) and leaves every id when destroyed.
  template <class Iface, class Mgr> class RegisteredFactory : public Iface {
  public:
    ~RegisteredFactory() override {
      if (manager) manager->removeFactory(this);
    }
    RegisteredFactory(const RegisteredFactory&) = delete;
    RegisteredFactory& operator=(const RegisteredFactory&) = delete;

  protected:
    RegisteredFactory(Mgr* manager, int first, int second) : manager(manager) {
      if (!manager) return;
      if (first) manager->registerFactory(first, this);
      if (second) manager->registerFactory(second, this);
    }
    Mgr* manager;
  };

}

#endif
