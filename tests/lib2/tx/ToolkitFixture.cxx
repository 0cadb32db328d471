#include "tests/lib2/tx/ToolkitFixture.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/Exception.h"
#include "lib2/tx/TXUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace txtest {

const std::string& sharedDisplay()
{
  static std::unique_ptr<zortest::Xvfb> xvfb;
  if (!xvfb) {
    zortest::Xvfb::Options options;
    options.width = 1024;
    options.height = 768;
    xvfb = std::make_unique<zortest::Xvfb>(options);
  }
  return xvfb->display();
}

void inChild(const std::string& display, const std::function<void()>& body, bool open)
{
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(60);
    int status = 0;
    try {
      os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
      if (open)
        openDisplay(display.c_str());
      body();
    } catch (plat::Exception& e) {
      ADD_FAILURE() << "exception: " << e.str();
    }
    if (::testing::Test::HasFailure())
      status = 1;
    fflush(stdout);
    fflush(stderr);
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
    << "child " << (WIFSIGNALED(status) ? "killed by signal " : "exited with ")
    << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
}

void pump()
{
  XSync(toolkitDisplay, False);
  handleXEvents();
}

Peer::Peer()
{
  display = XOpenDisplay(DisplayString(toolkitDisplay));
  if (!display)
    throw plat::Exception("peer cannot open the display");
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  XSync(display, False);
}

Peer::~Peer()
{
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

Atom Peer::atom(const char* name)
{
  return XInternAtom(display, name, False);
}

std::string Peer::property(Window w, Atom prop, Atom* type, int* format)
{
  XSync(toolkitDisplay, False);  // the toolkit's requests come first
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  std::string result;
  if (XGetWindowProperty(display, w, prop, 0, 65536, False, AnyPropertyType, &actualType,
                         &actualFormat, &items, &left, &data) == Success && data) {
    size_t unit = actualFormat == 32 ? sizeof(long) : actualFormat / 8;
    result.assign(reinterpret_cast<char*>(data), items * unit);
  }
  if (data)
    XFree(data);
  if (type)
    *type = actualType;
  if (format)
    *format = actualFormat;
  return result;
}

bool Peer::selectionNotify(XSelectionEvent* out)
{
  XSync(display, False);
  XEvent event;
  if (!XCheckTypedWindowEvent(display, window, SelectionNotify, &event))
    return false;
  *out = event.xselection;
  return true;
}

} // namespace txtest
