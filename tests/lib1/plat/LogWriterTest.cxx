/*
 * Checks how log writers are pointed at destinations, which messages pass, how text is escaped and
 * cut, and how names are listed. Messages go from a writer through its target into a Recorder,
 * whose lines the tests compare. Writers and loggers sit in process-wide lists and the "Log" value
 * picks them by name, so the tests use names of their own and put the value back when they end.
 */
#include "lib1/plat/Configuration.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

  // Keeps a message as level, writer name and finished text, such as "30 LwLevels: i", so one
  // string comparison covers all three.
  struct Recorder : plat::Logger {
    explicit Recorder(const char* name) : plat::Logger(name) {}
    void write(int level, const char* logName, const char* text) override {
      lines.push_back(std::to_string(level) + " " + logName + ": " + text);
    }
    std::vector<std::string> lines;
  };

  // Standard error goes to a temporary file while the object lives.
  class StderrCapture {
  public:
    StderrCapture() : file(tmpfile()), saved(dup(2)) {
      // Text buffered earlier must still go to the old standard error, so it is flushed before the
      // switch.
      fflush(stderr);
      dup2(fileno(file), 2);
    }
    ~StderrCapture() {
      restore();
      fclose(file);
    }
    std::string text() {
      // Reading ends the capture: later output goes to the real standard error again.
      restore();
      std::string out;
      // Descriptor 2 shares its offset with file, which therefore stands at the end of what was
      // written.
      rewind(file);
      char buf[256];
      size_t n;
      while ((n = fread(buf, 1, sizeof(buf), file)) > 0) out.append(buf, n);
      return out;
    }

  private:
    // Both text() and the destructor come here; saved becomes -1 the first time, so the second
    // call does nothing.
    void restore() {
      if (saved < 0) return;
      fflush(stderr);
      dup2(saved, 2);
      close(saved);
      saved = -1;
    }
    FILE* file;
    int saved;
  };

  // What print writes to a stream.
  template<class Print> std::string printed(Print print) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    print(out);
    // The stream's buffer and size are only certain to be current after a flush or close; the
    // buffer then belongs to the caller, who frees it.
    fclose(out);
    std::string result(text, size);
    free(text);
    return result;
  }

  // Sets "Log" for one test and puts the built-in value back afterwards.
  struct LogValue {
    void set(const char* value) {
      // A failed ASSERT returns from set() only; the calling test goes on.
      ASSERT_TRUE(plat::Configuration::global()->set("Log", value, plat::PreferencePriority));
    }
    ~LogValue() { plat::Configuration::global()->get("Log")->unset(plat::PreferencePriority); }
  };

}

TEST(LogWriter, LogValueSelectsWritersTargetsAndLevels) {
  Recorder rec("lwrec");
  plat::LogWriter alpha("LwAlpha"), beta("LwBeta"), gamma("LwGamma");
  // Declared last, so destroyed first: the value is put back while the writers and rec still
  // exist.
  LogValue log;

  struct State { bool on; int level; };
  struct Case { const char* value; State a, b, g; const char* err; };
  const State off = {false, 0};
  // Elements apply from left to right and a later one wins: "Lw*:lwrec:100,LwBeta::0" gives all
  // three level 100, then turns beta off, while the reverse order leaves beta on at 110. A new
  // value starts from all writers off, a malformed element is reported and skipped, and an unknown
  // logger leaves its writer without a target.
  const Case cases[] = {
    {"lwalpha:lwrec:10", {true, 10}, off, off, ""},
    {"", off, off, off, ""},
    {"Lw*:lwrec:100,LwBeta::0", {true, 100}, off, {true, 100}, ""},
    {"LwBeta::0,Lw*:LWREC:110", {true, 110}, {true, 110}, {true, 110}, ""},
    {"LwGamma:lwrec:0,,", off, off, {true, 0}, ""},
    {"Lw*:lwrec", off, off, off, "Failed to parse log param element: 'Lw*:lwrec'\n"},
    {"LwAlpha:lwrec:5,LwAlpha:lwrec:-1", {true, 5}, off, off,
     "Failed to parse log param element: 'LwAlpha:lwrec:-1'\n"},
    {"LwAlpha:lwrec:x1,LwBeta:lwrec:10:3", off, off, off,
     "Failed to parse log param element: 'LwAlpha:lwrec:x1'\n"
     "Failed to parse log param element: 'LwBeta:lwrec:10:3'\n"},
    {"Lw*:lwrec:10,LwAlpha:nosuch:10", {false, 10}, {true, 10}, {true, 10}, "No logger found: 'nosuch'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    StderrCapture err;
    log.set(c.value);
    EXPECT_EQ(c.err, err.text());
    const plat::LogWriter* writers[] = {&alpha, &beta, &gamma};
    const State* want[] = {&c.a, &c.b, &c.g};
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(want[i]->on ? &rec : nullptr, writers[i]->target) << writers[i]->name;
      EXPECT_EQ(want[i]->level, writers[i]->level) << writers[i]->name;
    }
  }
}

TEST(LogWriter, LevelDecidesWhichMessagesPass) {
  Recorder rec("lwlevels");
  plat::LogWriter w("LwLevels");
  // A message passes when its own level is not above the writer's: at 30, error (0) and info (30)
  // pass, debug (100) and verbose (110) do not.
  struct Case { int level; const char* lines; };
  const Case cases[] = {
    {0, "0 LwLevels: e|"},
    {10, "0 LwLevels: e|"},
    {30, "0 LwLevels: e|30 LwLevels: i|"},
    {100, "0 LwLevels: e|30 LwLevels: i|100 LwLevels: d|"},
    {110, "0 LwLevels: e|30 LwLevels: i|100 LwLevels: d|110 LwLevels: v|"},
  };
  for (const Case& c : cases) {
    rec.lines.clear();
    w.setLogger(&rec, c.level);
    w.error("e");
    w.info("i");
    w.debug("d");
    w.verbose("v");
    std::string got;
    for (const std::string& l : rec.lines) got += l + "|";
    EXPECT_EQ(c.lines, got) << "level " << c.level;
  }
  w.setLogger(nullptr, 110);
  rec.lines.clear();
  w.error("nowhere");
  EXPECT_TRUE(rec.lines.empty()) << "a writer without a target writes nothing";
}

TEST(LogWriter, TextIsEscapedAndCut) {
  Recorder rec("lwtext");
  plat::LogWriter w("LwText");
  w.setLogger(&rec, 0);
  // A tilde is doubled, and a control byte becomes "~^" and the byte with 0x40 flipped: newline
  // 0x0A gives 0x4A, 'J'. 0xFF is not valid UTF-8: "M" stands for its high bit, and the remaining
  // 0x7F gives '?'.
  struct Case { const char* text; const char* written; };
  const Case cases[] = {
    {"plain text", "plain text"},
    {"a~b", "a~~b"},
    {"line\nnext", "line~^Jnext"},
    {"tab\there", "tab~^Ihere"},
    {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"bad \xFF", "bad ~M^?"},
  };
  for (const Case& c : cases) {
    rec.lines.clear();
    w.error("%s", c.text);
    ASSERT_EQ(1u, rec.lines.size());
    EXPECT_EQ(std::string("0 LwText: ") + c.written, rec.lines[0]) << c.text;
  }

  // Both texts are 5000 bytes. One-byte characters can fill 4095 bytes, but two-byte ones stop at
  // 4094, as 4095 would split a character.
  std::string ascii(5000, 'a');
  std::string twoByte;
  for (int i = 0; i < 2500; i++) twoByte += "\xC3\xA9";
  for (const std::string& text : {ascii, twoByte}) {
    rec.lines.clear();
    w.error("%s", text.c_str());
    ASSERT_EQ(1u, rec.lines.size());
    std::string got = rec.lines[0].substr(strlen("0 LwText: "));
    EXPECT_LE(got.size(), 4095u);
    EXPECT_GE(got.size(), 4094u);
    EXPECT_EQ(text.compare(0, got.size(), got), 0);
    EXPECT_EQ(std::string::npos, got.find('~')) << "cut between characters, nothing escaped";
  }
}

TEST(LogWriter, DestroyedLoggersAndWritersLeaveTheLists) {
  plat::LogWriter w("LwShort");
  {
    Recorder temp("lwtemp");
    EXPECT_EQ(&temp, plat::Logger::find("LWTEMP"));
    w.setLogger(&temp, 30);
    w.info("kept");
    EXPECT_EQ(1u, temp.lines.size());
  }
  EXPECT_EQ(nullptr, plat::Logger::find("lwtemp"));
  EXPECT_EQ(nullptr, w.target) << "a writer does not keep a destroyed destination";
  // Must not reach the destroyed Recorder; the cleared target drops the message.
  w.info("after the destination ended");

  {
    plat::LogWriter local("LwLocal");
    EXPECT_EQ(&local, plat::LogWriter::first());
  }
  for (plat::LogWriter* p = plat::LogWriter::first(); p; p = p->next)
    EXPECT_STRNE("LwLocal", p->name);
  LogValue log;
  // A destroyed writer still linked in the list would be touched here.
  log.set("*::5");  // walks the whole list
}

TEST(LogWriter, PrintNamesWrapsAtTheWidth) {
  // New writers go to the front of the list, so making them in reverse puts aaaaaaaa first.
  plat::LogWriter c("cccc"), b("bbbbbbbb"), a("aaaaaaaa");
  std::string got = printed([](FILE* out) { plat::LogWriter::printNames(20, out); });
  // "  aaaaaaaa," takes 11 columns and " bbbbbbbb," would make 21, over the width of 20, so the
  // line breaks; "  bbbbbbbb, cccc," fits with 17.
  EXPECT_EQ(0u, got.find("  aaaaaaaa,\n  bbbbbbbb, cccc,\n  ")) << got;
  EXPECT_EQ('\n', got.back());
  EXPECT_NE(std::string::npos, got.find("Configuration")) << "the library's own writers follow";

  Recorder rec("lwlisted");
  EXPECT_EQ(0u, printed(plat::Logger::printNames).find("  lwlisted\n"));
}
