#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

  struct Outcome {
    int status;
    std::string output;
  };

  // Runs the program with arguments; redirect picks the stream captured.
  Outcome run(const std::string& args, const char* redirect) {
    std::string command = std::string(ZOR_BINARY_DIR "/zorviewer/zorviewer ") + args + " " + redirect;
    Outcome r{-1, ""};
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

}

TEST(Main, HelpPrintsUsageAndSucceeds) {
  Outcome r = run("-help", "2>/dev/null");
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.output.find("Parameters can be turned on with -<param>"));
  EXPECT_NE(std::string::npos, r.output.find("Global parameters:"));
}

TEST(Main, HelpXmlPrintsTheParameterSetAndFails) {
  Outcome r = run("-help xml", "2>/dev/null");
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.output.find("<?xml"));
  EXPECT_EQ(std::string::npos, r.output.find("_BadUtf8Assert"));
}

TEST(Main, UnknownArgumentFails) {
  Outcome r = run("-nosuch", "2>&1 >/dev/null");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Bad argument '-nosuch'.  Run with -help for usage.\n", r.output);
}
