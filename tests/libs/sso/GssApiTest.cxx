/*
 * Checks which library files the GSS-API binding agrees to load. Each test lays out a link or a
 * copy in a fresh directory, constructs the binding on it and compares the exception's text, or
 * the log where the exception says too little.
 */
#include "libs/sso/GssApi.h"

#include "tests/libs/sso/TestPackages.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  const char* systemLibrary = "/usr/lib/x86_64-linux-gnu/libgssapi_krb5.so.2";

  // The constructor does all the checking and loading, so building a temporary object is the whole
  // trial.
  std::string errorOf(const char* location) {
    try {
      sso::GssApi api(location);
    } catch (const plat::Exception& e) {
      return e.message;
    }
    return "accepted";
  }

  std::string resolved(const char* path) {
    char buf[4096];
    return realpath(path, buf) ? buf : "";
  }

  TEST(GssApi, LinkToTheSystemLibraryBindsItsTarget) {
    ssotest::LibDir dir;
    std::string link = dir.at("ssolib");
    ASSERT_EQ(0, symlink(systemLibrary, link.c_str()));
    zortest::LogCapture log("GssApi");
    EXPECT_EQ("accepted", errorOf(link.c_str()));
    // The log must name the resolved target, not the link.
    EXPECT_EQ(1, log.count("Bind to " + resolved(systemLibrary)));
    EXPECT_TRUE(sso::GssApi::isAvailable(link.c_str()));
  }

  TEST(GssApi, FilesAndDirectoriesOthersCanChangeAreRefused) {
    ssotest::LibDir dir;
    std::string copy = dir.copy(systemLibrary, "libcopy.so");
    chmod(copy.c_str(), 0775);
    EXPECT_EQ(copy + ": permissions are not restrictive enough", errorOf(copy.c_str()));
    // Mending the file's mode leaves the directory's as the only reason to refuse.
    chmod(copy.c_str(), 0755);
    chmod(dir.path.c_str(), 0777);
    EXPECT_EQ(dir.path + ": permissions are not restrictive enough", errorOf(copy.c_str()));
    EXPECT_FALSE(sso::GssApi::isAvailable(copy.c_str()));
  }

  TEST(GssApi, MissingTargetAndMissingFunction) {
    ssotest::LibDir dir;
    std::string link = dir.at("dangling");
    ASSERT_EQ(0, symlink(dir.at("nothing").c_str(), link.c_str()));
    // rfind at position 0 tests for a prefix, as the system's own error text follows.
    EXPECT_EQ(0u, errorOf(link.c_str()).rfind("realpath(" + link + ")", 0)) << errorOf(link.c_str());

    zortest::LogCapture log("GssApi");
    // This stub lacks one function; only the log names it.
    std::string stub = dir.copy(GSS_STUB_PATH, "libstub.so");
    EXPECT_EQ("GSS-API DLL not found", errorOf(stub.c_str()));
    EXPECT_EQ(1, log.count("GSS library error: "));
    EXPECT_EQ(1, log.count("gss_accept_sec_context"));
  }

}
