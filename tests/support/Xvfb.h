#ifndef TESTS_SUPPORT_XVFB_H
#define TESTS_SUPPORT_XVFB_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/types.h>

namespace zortest {

// A private virtual X server for a test: started on construction on a free
// display it picks itself, stopped and reaped on destruction.
class Xvfb {
public:
  struct Options {
    int width = 1280, height = 1024, depth = 24;
    bool mitShm = true; // false starts it without the MIT-SHM extension
  };

  // Throws std::runtime_error when Xvfb does not come up.
  Xvfb();
  explicit Xvfb(const Options& options);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", for XOpenDisplay or DISPLAY.
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

// One Xvfb for a whole test program, with DISPLAY set to it:
//   ::testing::AddGlobalTestEnvironment(new zortest::XvfbEnvironment);
// or, without a main of one's own, XvfbEnvironment::display() from a test
// starts it on first use.
class XvfbEnvironment : public ::testing::Environment {
public:
  explicit XvfbEnvironment(const Xvfb::Options& options = {}) : options_(options) {}
  void SetUp() override;
  void TearDown() override;

  // The display of the running environment, starting a shared one with
  // default options if none runs yet.
  static const std::string& display();

private:
  Xvfb::Options options_;
};

} // namespace zortest

#endif
