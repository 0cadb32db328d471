/*
 * Starts a listening viewer on a loopback port with a shell script as its child program, and
 * checks from the files the script leaves behind what each connection's child was given. Option
 * words travel to the child over a descriptor, so the last test feeds the reader of such words
 * from memory descriptors, up to and just past its size limit. The viewer makes progress only
 * while the test runs the dispatcher, which is why the waits pump it.
 */
#include "libs/gaxVwr/ListeningViewerUnixMac.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/plat/Exception.h"

#include "tests/lib1/io/Loopback.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TestSocket.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

  // Names in dir beginning with prefix.
  std::vector<std::string> namesWith(const std::string& dir, const std::string& prefix) {
    // A directory that cannot be opened gives an empty list, the same as one with no match.
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0) out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }

}

TEST(ListeningDaemon, EveryConnectionStartsAChildOnItsSocket) {
  // Each file name ends in the shell's process id, so two children never write to the same file.
  // The done file comes last: once it exists, the others are complete.
  zortest::ScratchDir dir;
  // The child records its arguments, what its last argument names and the
  // words handed to it, then marks itself done.
  dir.write("child",
            "#!/bin/sh\n"
            "d=$(dirname \"$0\")\n"
            "for a in \"$@\"; do last=$a; done\n"
            "readlink /proc/$$/fd/$last > \"$d/fd.$$\"\n"
            "if [ \"$1\" = -listeneroptions ]; then tr '\\000' '\\n' < /proc/$$/fd/$2 > "
            "\"$d/words.$$\"; fi\n"
            "printf '%s\\n' \"$@\" > \"$d/args.$$\"\n"
            "touch \"$d/done.$$\"\n",
            0700);
  io::FdSelectManager dispatcher;
  plat::WipedStringList words;
  words.emplace_back("-FullScreen=1");
  words.emplace_back("-ProxyPassword");
  words.emplace_back("hush");
  std::unique_ptr<gaxVwr::ListeningViewerUnixMac> daemon;
  int port = 0;
  // A port found free may be taken again before the daemon binds it.
  for (int attempt = 0; attempt < 5 && !daemon; attempt++) {
    port = refusedPort();
    // A constructor that throws leaves daemon null, so the loop tries another port, five times at
    // most.
    try {
      daemon.reset(new gaxVwr::ListeningViewerUnixMac("127.0.0.1", port, nullptr, words,
                                                      dir.at("child").c_str()));
    } catch (const plat::Exception&) {
    }
  }
  ASSERT_TRUE(daemon);

  zortest::TestSocket first = zortest::TestSocket::connectLoopback(port);
  zortest::TestSocket second = zortest::TestSocket::connectLoopback(port);
  auto doneCount = [&] { return namesWith(dir.path(), "done.").size(); };
  zortest::waitUntil([&] { return doneCount() >= 2; }, [&] { dispatcher.wait(20); });
  // Exactly two: a connection that started a second child would fail here too.
  ASSERT_EQ(2u, doneCount());

  for (const char* kind : {"args", "fd", "words"}) {
    std::vector<std::string> names = namesWith(dir.path(), std::string(kind) + ".");
    EXPECT_EQ(2u, names.size()) << kind;
    for (const std::string& name : names) {
      std::string text = zortest::ScratchDir::read(dir.at(name));
      if (std::string(kind) == "fd") {
        // On Linux the link of a socket's descriptor reads "socket:[inode]", so this shows that
        // the number in the last argument is a socket open in the child.
        EXPECT_EQ(0u, text.find("socket:")) << text;
      } else if (std::string(kind) == "words") {
        // The script turned each NUL into a newline, so three lines mean that the last word is
        // ended by a NUL too.
        EXPECT_EQ("-FullScreen=1\n-ProxyPassword\nhush\n", text);
      } else {
        // A password among the words never shows on the command line.
        EXPECT_EQ(std::string::npos, text.find("hush")) << text;
        std::istringstream lines(text);
        std::vector<std::string> a;
        std::string line;
        while (std::getline(lines, line)) a.push_back(line);
        // Two pairs of option and descriptor number. The script has already used the number in
        // a[1] to read the words.
        ASSERT_EQ(4u, a.size()) << text;
        EXPECT_EQ("-listeneroptions", a[0]);
        EXPECT_EQ("-listenerchild", a[2]);
        EXPECT_NE(std::string::npos, a[3].find_first_of("0123456789"));
      }
    }
  }
}

TEST(ListeningDaemon, APortInUseIsAListeningFailure) {
  io::FdSelectManager dispatcher;
  LoopbackListener taken;
  plat::WipedStringList words;
  try {
    // The constructor itself must throw; the line after it is reached only if it does not.
    gaxVwr::ListeningViewerUnixMac("127.0.0.1", taken.port, nullptr, words, "/bin/true");
    ADD_FAILURE() << "listening on a port in use";
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("ListeningFailed", e.typeName()) << e.str();
    EXPECT_STREQ("Unable to listen for incoming connections", e.str());
  }
}

namespace {

  // A descriptor holding the bytes, read from its start.
  int fdWith(const std::string& bytes) {
    int fd = memfd_create("words", MFD_CLOEXEC);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
    // Writing left the offset at the end, where a reader would find no bytes at all.
    lseek(fd, 0, SEEK_SET);
    return fd;
  }

}

TEST(ListeningDaemon, TheChildReadsBackEveryWordUpToOneMebibyte) {
  const size_t mib = 1 << 20;
  std::string longWord(5000, 'w');
  // The explicit lengths keep the NULs inside the literals. "x\0y" shows that a last word without
  // a NUL still counts, and the last two cases fill exactly 1048576 bytes, with and without a
  // closing NUL.
  struct Case {
    std::string bytes;
    std::vector<std::string> words;
  } cases[] = {
    {std::string("-a\0", 3) + longWord + std::string("\0b\0", 3), {"-a", longWord, "b"}},
    {std::string("x\0y", 3), {"x", "y"}},
    {std::string(mib - 1, 'm') + std::string(1, '\0'), {std::string(mib - 1, 'm')}},
    {std::string(mib, 'm'), {std::string(mib, 'm')}},
  };
  for (const Case& c : cases) {
    plat::WipedStringList words = gaxVwr::readOptionWords(fdWith(c.bytes));
    std::vector<std::string> got;
    for (const plat::String& w : words) got.push_back(w.get());
    EXPECT_EQ(c.words, got) << c.bytes.size();
  }
  try {
    // One byte over the limit must throw, not give a shortened word.
    gaxVwr::readOptionWords(fdWith(std::string(mib + 1, 'm')));
    ADD_FAILURE() << "more than 1 MiB taken";
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("option words exceed 1 MiB", e.str());
  }
}
