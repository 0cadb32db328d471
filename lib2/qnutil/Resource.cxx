#include "lib2/qnutil/Resource.h"

#include "lib1/plat/String.h"

#include <map>

namespace qnutil {

  namespace {

    // Built on first use, so that registrations from static initialisers
    // find it whatever order those run in.
    std::map<plat::String, Resource, plat::StrLess>& registry() {
      static std::map<plat::String, Resource, plat::StrLess> files;
      return files;
    }

  }

  void registerResource(const char* name, int size, const void* data) {
    auto& files = registry();
    auto it = files.find(name);
    if (it != files.end())
      it->second = Resource{size, data};
    else
      files.emplace(plat::String(name), Resource{size, data});
  }

  Resource findResource(const char* name) {
    auto& files = registry();
    auto it = files.find(name);
    if (it == files.end()) return Resource{0, nullptr};
    return it->second;
  }

}
