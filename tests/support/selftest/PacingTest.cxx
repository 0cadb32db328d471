#include "tests/support/Pacing.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zortest;

namespace {

size_t count(const std::string& text, const std::string& part)
{
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    n++;
  return n;
}

// What a child that may not have real-time scheduling writes on its
// standard error while four fixture threads ask for it, recording its pace
// losses in record unless that is empty.
std::string refusedChildsOutput(const std::string& record)
{
  int err[2];
  if (pipe(err) != 0)
    return "pipe";
  // The test program runs no other thread here, so the child may allocate.
  pid_t child = fork();
  if (child == 0) {
    dup2(err[1], 2);
    close(err[0]);
    close(err[1]);
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_RTPRIO, &none) != 0 ||
        (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)))
      _exit(2);
    if (!record.empty() && !recordPaceLossesIn(record))
      _exit(3);
    std::vector<std::thread> fixtures;
    for (int i = 0; i < 4; i++)
      fixtures.emplace_back(paceThisThread);
    for (std::thread& t : fixtures)
      t.join();
    paceThisThread();
    _exit(0);
  }
  close(err[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    out += "child failed with " + std::to_string(status);
  return out;
}

const char kNote[] = "real-time scheduling refused";

// Where real-time scheduling is refused, the run says so once, however many
// fixtures and threads ask; a fixture run as a program of its own leaves it
// to the test program through its record, which tells it once for all of
// them and counts no pace lost for it.
TEST(Pacing, RefusedRealTimeIsToldOnce)
{
  std::string direct = refusedChildsOutput("");
  EXPECT_EQ(1u, count(direct, kNote)) << direct;

  ScratchDir dir("zorPacing");
  // Written by the child as the account without privileges.
  chmod(dir.path().c_str(), 0777);
  std::string recorded = refusedChildsOutput(dir.at("pace"));
  EXPECT_EQ(0u, count(recorded, kNote)) << recorded;
  EXPECT_EQ(1u, count(ScratchDir::read(dir.at("pace")), "refused")) << ScratchDir::read(dir.at("pace"));

  long before = paceLosses().count;
  ::testing::internal::CaptureStderr();
  notePaceLossesFrom(dir.at("pace"));
  notePaceLossesFrom(dir.at("pace"));
  std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(before, paceLosses().count);
  // None where the test program was told before (refused itself).
  EXPECT_GE(1u, count(told, kNote)) << told;
}

} // namespace
