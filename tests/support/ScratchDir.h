#ifndef TESTS_SUPPORT_SCRATCHDIR_H
#define TESTS_SUPPORT_SCRATCHDIR_H

#include <string>
#include <vector>

namespace zortest {

// A fresh directory under /tmp for one test, removed with everything in it
// (links themselves, never what they point to) on destruction.
class ScratchDir {
public:
  // Throws std::runtime_error when the directory cannot be made.
  explicit ScratchDir(const char* tag = "zorTest");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string at(const std::string& name) const { return path_ + "/" + name; }

  // Writes a file below the directory with the given text and mode.
  void write(const std::string& name, const std::string& text, unsigned mode = 0644) const;
  // The whole content of a file, or "<missing>".
  static std::string read(const std::string& file);
  // What a descriptor (a file, a pipe, a socket) gives until its end.
  static std::string readToEnd(int fd);
  // The permission bits of a path (following links), or -1 when missing.
  static int modeOf(const std::string& file);
  // The names directly below the directory, sorted.
  std::vector<std::string> names() const;
  // The same of any folder; none when it cannot be read.
  static std::vector<std::string> namesIn(const std::string& folder);
  // Descriptors of this process open on files below the directory,
  // removed ones included.
  int openDescriptors() const;

private:
  std::string path_;
};

} // namespace zortest

#endif
