#ifndef LIB1_PLAT_DYNAMICFN_H
#define LIB1_PLAT_DYNAMICFN_H

#include "lib1/plat/Exception.h"

namespace plat {

  // One function of an optional shared library, bound when the binding is
  // made and kept while it lives; a library that gave a function stays
  // loaded until the process ends. A binding that finds nothing stays
  // empty: fn is null and nothing is retried.
  //
  // The library list is a comma-separated list of names, each
  // optionally followed by versions in brackets ("c[6,7]" tries libc.so.6,
  // then libc.so.7); a name holding '/' is opened as that path. The symbol
  // list is a comma-separated list of alternative names. With literal set
  // every item is a file name opened as given.
  class DynamicFn {
  public:
    DynamicFn(const char* library, const char* symbols, bool literal = false);
    ~DynamicFn();
    DynamicFn(const DynamicFn&) = delete;
    DynamicFn& operator=(const DynamicFn&) = delete;

    // Opens one candidate file and looks for the first symbol it holds.
    bool tryOpen(const char* file, const char* symbols);

    template<class F> F as() const { return reinterpret_cast<F>(fn); }

    void* fn;
    void* lib;
  };

  // "Function %s not found in %s library", with the symbol list and the
  // library list as the binding was given them.
  class DynamicFnLoadFailed : public Exception {
  public:
    DynamicFnLoadFailed(const char* symbols, const char* library);
  };

}

#endif
