#include "lib1/plat/DynamicFn.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

using zortest::LogCapture;

namespace {

  typedef pid_t (*GetpidFn)();

  // A wrapper in the usual form: bound on first use, throwing when empty.
  int missingFunction(int x) {
    static plat::DynamicFn binding("nosuchlib[2]", "noSuchFunction");
    if (!binding.fn) throw plat::DynamicFnLoadFailed("noSuchFunction", "nosuchlib[2]");
    return reinterpret_cast<int (*)(int)>(binding.fn)(x);
  }

}

TEST(DynamicFn, BindsTheFirstCandidateHoldingASymbol) {
  LogCapture log("DynamicFn", false, 110);
  plat::DynamicFn fn("nosuchlib[1],m[6],z[1,2]", "noSuchSymbol,zlibVersion");
  ASSERT_NE(nullptr, fn.fn);
  EXPECT_NE(nullptr, fn.lib);
  EXPECT_EQ(0, strncmp("1.", fn.as<const char* (*)()>()(), 2)) << "the zlib version text";
  EXPECT_EQ(1, log.count(" [DynFnOpen(libnosuchlib.so.1) failed]"));
  EXPECT_EQ(1, log.count("  [DynFnFind(zlibVersion) failed]")) << "libm lacks both alternatives";
  EXPECT_EQ(1, log.count("found 'zlibVersion' in 'libz.so.1'"));
  EXPECT_EQ(0, log.count("libz.so.2"));

  plat::DynamicFn libc("c[6,7]", "getpid");
  EXPECT_EQ(getpid(), libc.as<GetpidFn>()());
}

TEST(DynamicFn, UnversionedNamesAndPaths) {
  LogCapture log("DynamicFn", false, 110);
  plat::DynamicFn z("z[99],z", "zlibVersion");
  EXPECT_NE(nullptr, z.fn);
  EXPECT_EQ(1, log.count("found 'zlibVersion' in 'libz.so'"));

  Dl_info info;
  ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&getpid), &info));
  std::string path = std::string(info.dli_fname) + "[99]";
  plat::DynamicFn byPath(path.c_str(), "getpid");
  EXPECT_NE(nullptr, byPath.fn) << "a name with '/' is opened as given, versions ignored";

  plat::DynamicFn literal("libc.so.6", "getpid", true);
  EXPECT_NE(nullptr, literal.fn);
}

TEST(DynamicFn, MissingFunctionStaysEmptyAndIsNotRetried) {
  LogCapture log("DynamicFn", false, 110);
  plat::DynamicFn none("c[6]", "noSuchSymbol");
  EXPECT_EQ(nullptr, none.fn);
  EXPECT_EQ(nullptr, none.lib) << "the library without the symbol was closed";

  try {
    missingFunction(1);
    ADD_FAILURE();
  } catch (const plat::DynamicFnLoadFailed& e) {
    EXPECT_STREQ("Function noSuchFunction not found in nosuchlib[2] library", e.str());
    EXPECT_STREQ("DynamicFnLoadFailed", e.typeName());
  }
  int opens = log.count("DynFnOpen");
  EXPECT_THROW(missingFunction(1), plat::DynamicFnLoadFailed);
  EXPECT_EQ(opens, log.count("DynFnOpen"));
}

// Unloaded at exit, a library's data no longer shows the leak check what
// it holds, and the check can no longer name the library's code: a
// library bound stays loaded once its binding goes. liblzma is one dpkg
// needs, which this program does not link.
TEST(DynamicFn, ALibraryBoundStaysLoadedAfterItsBindingGoes) {
  {
    plat::DynamicFn lzma("lzma[5]", "lzma_version_string");
    if (!lzma.fn) GTEST_SKIP() << "no liblzma.so.5";
  }
  void* still = dlopen("liblzma.so.5", RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_NE(nullptr, still);
  if (still) dlclose(still);

  // One without the symbols asked for is not kept.
  { plat::DynamicFn none("bz2[1.0]", "noSuchSymbol"); }
  void* probed = dlopen("libbz2.so.1.0", RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_EQ(nullptr, probed);
  if (probed) dlclose(probed);
}
