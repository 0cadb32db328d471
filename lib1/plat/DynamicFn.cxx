#include "lib1/plat/DynamicFn.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Mutex.h"

#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

  plat::LogWriter vlog("DynamicFn");
  // Made on first use, so that bindings made by other files' static
  // initialisers find it, and released only after every binding.
  plat::Mutex& dynMutex() {
    static plat::Mutex m;
    return m;
  }

  const char* const unversionedPatterns[] = {"lib%s.so", nullptr};
  const char* const versionedPatterns[] = {"lib%s.so.%s", nullptr};

  // A library bound stays loaded until the process ends, whatever its
  // bindings do: the desktop libraries keep types, handlers and threads
  // that outlive a binding, and the leak check at exit must still find
  // what the library's data points to, and name the library's code in a
  // leak it reports, which it cannot once the library is unloaded. The
  // second open only marks the library; its count is given back at once.
  void keepLoaded(const char* file) {
    if (void* again = dlopen(file, RTLD_LAZY | RTLD_GLOBAL | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(again);
  }

}

namespace plat {

  DynamicFnLoadFailed::DynamicFnLoadFailed(const char* symbols, const char* library)
    : Exception(nullptr, "DynamicFnLoadFailed") {
    formatTo256(message, "Function %s not found in %s library", symbols, library);
  }

  DynamicFn::DynamicFn(const char* library, const char* symbols, bool literal)
    : fn(nullptr), lib(nullptr) {
    std::string names(library ? library : "");
    size_t pos = 0;
    while (pos < names.size()) {
      size_t end = names.find_first_of(literal ? "," : ",[", pos);
      if (end == std::string::npos) end = names.size();
      std::string name = names.substr(pos, end - pos);
      std::string versions;
      pos = end;
      if (pos < names.size() && names[pos] == '[') {
        size_t close = names.find(']', pos);
        if (close == std::string::npos) close = names.size();
        versions = names.substr(pos + 1, close - pos - 1);
        pos = names.find(',', close);
        if (pos == std::string::npos) pos = names.size();
      }
      if (pos < names.size()) pos++;  // the ',' ending the item
      if (name.empty()) continue;

      if (literal || name.find('/') != std::string::npos) {
        if (tryOpen(name.c_str(), symbols)) return;
      } else if (!versions.empty()) {
        size_t v = 0;
        while (v <= versions.size()) {
          size_t vend = versions.find(',', v);
          if (vend == std::string::npos) vend = versions.size();
          std::string version = versions.substr(v, vend - v);
          v = vend + 1;
          for (const char* const* p = versionedPatterns; *p; p++) {
            DString file(DString::Fmt(), *p, name.c_str(), version.c_str());
            if (tryOpen(file.str(), symbols)) return;
          }
        }
      } else {
        for (const char* const* p = unversionedPatterns; *p; p++) {
          DString file(DString::Fmt(), *p, name.c_str());
          if (tryOpen(file.str(), symbols)) return;
        }
      }
    }
  }

  DynamicFn::~DynamicFn() {
    if (lib) {
      MutexLock lock(dynMutex());
      dlclose(lib);
    }
  }

  bool DynamicFn::tryOpen(const char* file, const char* symbols) {
    MutexLock lock(dynMutex());
    lib = dlopen(file, RTLD_LAZY | RTLD_GLOBAL);
    if (!lib) {
      vlog.verbose(" [DynFnOpen(%s) failed]", file);
      return false;
    }
    std::string list(symbols ? symbols : "");
    size_t pos = 0;
    while (pos <= list.size()) {
      size_t end = list.find(',', pos);
      if (end == std::string::npos) end = list.size();
      std::string symbol = list.substr(pos, end - pos);
      pos = end + 1;
      if (symbol.empty()) continue;
      fn = dlsym(lib, symbol.c_str());
      if (fn) {
        vlog.verbose("found '%s' in '%s'", symbol.c_str(), file);
        keepLoaded(file);
        return true;
      }
      vlog.verbose("  [DynFnFind(%s) failed]", symbol.c_str());
    }
    dlclose(lib);
    lib = nullptr;
    fn = nullptr;
    return false;
  }

}
