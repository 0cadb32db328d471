/*
 * Checks the translation catalogue: built-in message tables and .po files feed loc::Localize,
 * which fills a TransMap for a list of languages, and a lookup goes through the map of the current
 * thread's setter or else the process's map. Catalogue and process map are shared by the whole
 * program, so the Localize fixture resets the search path and the process's languages after each
 * test, and strings that tests add have keys starting with "test_". The parser for quoted strings
 * is tested without the fixture.
 */
#include "lib1/loc/Localize.h"
#include "lib1/loc/PoFile.h"
#include "lib1/loc/TransMap.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/plat/Messages.h"
#include "lib1/rdr/Exception.h"

#include "tests/support/ScratchDir.h"

#include "tests/support/LogCapture.h"
#include "Names.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

using zortest::LogCapture;

namespace {

  // A directory of translation files.
  class PoDir : public zortest::ScratchDir {
  public:
    PoDir() : zortest::ScratchDir("locTest") {}
    // Builds the file name from the tag, as the loader does, and returns the full path, which the
    // tests look for in log lines. It hides the base class's write, which takes a plain file name.
    std::string write(const char* tag, const std::string& content) {
      std::string name = std::string("strings.") + tag + ".po";
      zortest::ScratchDir::write(name, content);
      return at(name);
    }
  };

  // The path holds for the whole process, and its order matters: for the same tag, a later
  // directory overrides an earlier one.
  void useSearchPath(std::initializer_list<const PoDir*> dirs) {
    plat::StringList list;
    for (const PoDir* d : dirs) list.emplace_back(d->path().c_str());
    loc::Localize::instance().setSearchPath(list);
  }

  void englishProcessMap() {
    plat::StringList english;
    english.emplace_back("en_US");
    loc::Localize::instance().setLocales(english, &loc::TransMap::process());
  }

  // Looks a key up for direct display, not as a format, so "%%" comes back as "%". The place
  // passed on is this helper's, so a missing key is logged with this line and not the caller's.
  const char* text(const char* key) { return loc::translate(key, __FILE__, __LINE__, false); }

  class Localize : public ::testing::Test {
  protected:
    // The search path is cleared first, so the test's directories are out of the way when the
    // process map is set to English again.
    void TearDown() override {
      loc::Localize::instance().setSearchPath(plat::StringList());
      englishProcessMap();
    }
  };

}

TEST_F(Localize, EnglishUntilTheApplicationChooses) {
  EXPECT_STREQ("yesterday", text("loc_time_yesterday"));
  // plat's texts answer through the catalogue too.
  EXPECT_STREQ("Bad argument '%S'.", plat::translate("plat_bad_argument", __FILE__, __LINE__, true));
  EXPECT_STREQ("Bad argument 'x'.", plat::formatStrings("Bad argument '%S'.", {"x"}).get());
}

TEST_F(Localize, TablesRegisteredAfterALookupAreTakenIn) {
  // This lookup has to come first: it makes sure the catalogue is already in use when the new
  // table is registered.
  EXPECT_STREQ("tomorrow", text("loc_time_tomorrow"));
  // Static, so that the registered pointer stays valid after the test has ended.
  static const plat::Message late[] = {{"test_late", "late text"}};
  static const plat::MessageTable lateTable{"en", late, 1};
  plat::addMessageTable(&lateTable);
  EXPECT_STREQ("late text", text("test_late"));
}

TEST_F(Localize, MissingKeyIsLoggedAndShownAsItself) {
  LogCapture log("Localize");
  const char* key = "test_no_such_key";
  // This compares pointers: the caller gets its own key back, not a copy.
  EXPECT_EQ(key, loc::translate(key, "caller.cxx", 12, false));
  EXPECT_TRUE(log.has("Missing translation for \"test_no_such_key\" (caller.cxx:12)", 0));
  EXPECT_EQ(key, loc::translatePlural(key, 3, INT_MIN, INT_MAX, nullptr, 0));
  EXPECT_TRUE(log.has("Missing plural translation for \"test_no_such_key\"", 0));
}

TEST_F(Localize, LanguageListFallsBackPerKey) {
  loc::Localize& catalogue = loc::Localize::instance();
  catalogue.add("en", "test_only_english", "English only", false);
  // German is added before English here, but it is the order of the language list that decides
  // which text is found.
  catalogue.add("de", "test_both", "Deutsch", false);
  catalogue.add("en", "test_both", "English", false);
  {
    loc::LocaleSetter german("de_DE");
    EXPECT_STREQ("gestern", text("loc_time_yesterday"));
    EXPECT_STREQ("English only", text("test_only_english"));
    EXPECT_STREQ("Deutsch", text("test_both"));
    EXPECT_STREQ("de_DE", loc::currentLocaleNames().get());
    // The four are de_DE, de, en_US and en: one name was asked for, and the list was expanded.
    ASSERT_EQ(4u, loc::TransMap::current().locales.size());
    EXPECT_STREQ("de", loc::TransMap::current().locales[1].get());
    {
      loc::LocaleSetter spanish("es:fr");
      // Spanish has the key, so the French text, "hier", isn't reached.
      EXPECT_STREQ("ayer", text("loc_time_yesterday"));
    }
    EXPECT_STREQ("gestern", text("loc_time_yesterday"));
  }
  EXPECT_STREQ("yesterday", text("loc_time_yesterday"));
}

TEST_F(Localize, PortugueseIsServedWithTheEnglishPluralForms) {
  loc::LocaleSetter portuguese("pt");
  EXPECT_EQ((Names{"pt_BR", "pt", "en_US", "en"}), names(loc::TransMap::current().locales));
  // The text found is the English one, so the English rule applies and a count of 0 takes the
  // plural. The number isn't filled in yet, which is why %D is still there.
  EXPECT_STREQ("%D seconds",
               loc::translatePlural("loc_period_second", 0, INT_MIN, INT_MAX, __FILE__, __LINE__));
}

TEST_F(Localize, FormattedTextsTurnDoublePercentIntoPercent) {
  loc::Localize& catalogue = loc::Localize::instance();
  catalogue.add("en", "test_percent", "100%% sure", false);
  catalogue.add("en", "test_raw_percent", "%D%%", false);
  loc::LocaleSetter english("en");
  // The pointer is kept so that the next lookup can be compared by address and not just by text.
  const char* shown = text("test_percent");
  EXPECT_STREQ("100% sure", shown);
  EXPECT_EQ(shown, text("test_percent"));  // converted once
  // A raw text goes through format later, which turns "%%" into "%"; converting it here as well
  // would be once too often.
  EXPECT_STREQ("%D%%", loc::translate("test_raw_percent", __FILE__, __LINE__, true));
}

TEST_F(Localize, MixingRawAndFormattedUseIsFatal) {
  loc::Localize::instance().add("en", "test_mixed", "mixed", false);
  loc::LocaleSetter english("en");
  // This first use settles the key as formatted. The stored text may have lost its doubled percent
  // signs by then, so it can no longer serve as a raw one.
  text("test_mixed");
  EXPECT_DEATH(loc::translate("test_mixed", __FILE__, __LINE__, true),
               "Can't use same string as both raw and formatted - test_mixed");
}

TEST_F(Localize, InvalidUtf8InABuiltInTableIsFatal) {
  // A built-in table is part of the program, so a bad byte there ends it; the same fault in a
  // translation file is logged and the byte replaced.
  EXPECT_DEATH(loc::Localize::addString("en", "test_bad", "a\xff"), "Bad UTF-8 in test_bad");
}

TEST_F(Localize, TranslationFilesOverrideInSearchOrder) {
  PoDir etc, beside;
  etc.write("xa_XA", "msgid \"test_a\"\nmsgstr \"first A\"\n\nmsgid \"test_b\"\nmsgstr \"first B\"\n");
  beside.write("xa_XA", "msgid \"test_a\"\nmsgstr \"second A\"\n");
  beside.write("xa", "msgid \"test_c\"\nmsgstr \"bare C\"\n\nmsgid \"test_a\"\nmsgstr \"bare A\"\n");
  // For test_a the later directory wins within the tag xa_XA, and xa_XA comes before xa, so "bare
  // A" loses although it is in the later directory too. test_b and test_c have one source each and
  // are still found.
  useSearchPath({&etc, &beside});
  LogCapture log("Localize");
  loc::LocaleSetter setter("xa_XA");
  EXPECT_STREQ("second A", text("test_a"));
  EXPECT_STREQ("first B", text("test_b"));
  EXPECT_STREQ("bare C", text("test_c"));
  EXPECT_STREQ("yesterday", text("loc_time_yesterday"));
  EXPECT_TRUE(log.has("Loaded strings from " + beside.at("strings.xa_XA.po"), 30));
}

TEST_F(Localize, TagsThatLeaveTheDirectoryAreIgnored) {
  // The files exist where each tag would lead; none is read.
  PoDir dir;
  ASSERT_EQ(0, mkdir(dir.at("inner").c_str(), 0755));
  // With this directory in place the first tag leads somewhere: "inner/strings.x/../../outside.po"
  // is the "outside.po" written below.
  ASSERT_EQ(0, mkdir(dir.at("inner/strings.x").c_str(), 0755));
  std::string po = "msgid \"test_a\"\nmsgstr \"escaped\"\n";
  // Through the base class the names are taken as they stand; PoDir's own write would put
  // "strings." and ".po" around them.
  const zortest::ScratchDir& files = dir;
  for (const char* name : {"outside.po", "inner/strings...po", "inner/strings....po",
                           "inner/strings.x/y.po", "inner/strings.xb.po"})
    files.write(name, po);
  std::string inner = dir.at("inner");
  for (const char* tag : {"x/../../outside", ".", "..", "x/y"})
    EXPECT_FALSE(loc::loadStrings(inner.c_str(), tag)) << tag;
  // An ordinary tag loads from the same directory, so the refusals above come from the tags
  // themselves.
  EXPECT_TRUE(loc::loadStrings(inner.c_str(), "xb"));
}

TEST_F(Localize, TranslationFileErrorsAreLoggedAndReadingGoesOn) {
  PoDir dir;
  // An entry is a msgid with its msgstr, ended by an empty line, and the "\r\n" counts as one. The
  // numbers on the right are the ones the log lines must name.
  std::string file = dir.write("xb_XB",
                               "# comment\n"                      // 1
                               "msgid \"test_k1\"\n"              // 2
                               "\n"                               // 3
                               "msgstr \"v1\"\n"                  // 4
                               "\n"                               // 5
                               "msgid \"test_k2\"\n"              // 6
                               "msgstr \"v2\"\n"                  // 7
                               "msgid \"test_k3\"\n"              // 8
                               "\r\n"                             // 9
                               "msgid \"test_k4\"\n"              // 10
                               "msgstr \"\"\n"                    // 11
                               "\"cont\\x41\\101\\n\"\n"          // 12
                               "\n"                               // 13
                               "msgid \"\"\n"                     // 14
                               "msgstr \"header\"\n"              // 15
                               "\n"                               // 16
                               "msgctxt \"c\"\n"                  // 17
                               "msgid \"test_k5\"\n"              // 18
                               "msgstr \"v5\" x\n"                // 19
                               "\n"                               // 20
                               "msgid \"test_k6\"\n"              // 21
                               "msgstr \"bad \xff byte\"");       // 22, no line feed
  useSearchPath({&dir});
  LogCapture log("Localize");
  loc::LocaleSetter setter("xb_XB");
  // The empty line between msgid and msgstr is logged, but the msgstr after it is still taken, so
  // test_k1 gets "v1".
  EXPECT_TRUE(log.has(file + ":3 Expected msgstr", 0));
  // After test_k2's msgstr the reader expects more string data or an empty line, so the msgid that
  // follows directly is refused. test_k2 keeps its text and test_k3 stays untranslated.
  EXPECT_TRUE(log.has(file + ":8 Bad command or string", 0));
  EXPECT_TRUE(log.has(file + ":17 Expected msgid", 0));
  // The string is dropped but the entry isn't: test_k5 ends up with an empty text instead of
  // showing its key.
  EXPECT_TRUE(log.has(file + ":19 Junk following string data", 0));
  EXPECT_TRUE(log.has("Bad UTF-8 in test_k6 from " + file + " for 'xb_XB' locale", 0));
  EXPECT_STREQ("v1", text("test_k1"));
  EXPECT_STREQ("v2", text("test_k2"));
  EXPECT_STREQ("test_k3", text("test_k3"));
  // The empty first string is continued on the next line, and both \x41 and \101 stand for "A".
  EXPECT_STREQ("contAA\n", text("test_k4"));
  EXPECT_STREQ("", text("test_k5"));
  // The bad byte was replaced by U+FFFD, which is three bytes in UTF-8. The file's last line
  // counts even without a line feed.
  EXPECT_STREQ("bad \xef\xbf\xbd byte", text("test_k6"));
}

TEST_F(Localize, OverlongLineEndsTheFileWithAnError) {
  PoDir dir;
  // With msgstr and the quotes the line is longer than 262144 bytes. Unlike the faults in the test
  // before, this one isn't just logged but reaches the caller.
  dir.write("xc_XC", "msgid \"test_long\"\nmsgstr \"" + std::string(262144, 'a') + "\"\n");
  useSearchPath({&dir});
  // A constructor that throws has no destructor run after it, so it must not leave the thread half
  // switched.
  EXPECT_THROW(loc::LocaleSetter setter("xc_XC"), rdr::StringTooLongException);
  // The failed setter left the thread as it was.
  loc::LocaleSetter next("de");
  EXPECT_STREQ("gestern", text("loc_time_yesterday"));
}

TEST(PoFile, QuotedStrings) {
  struct Case {
    const char* input;
    const char* result;  // null: error
    const char* error;
  } cases[] = {
    {"\"abc\"", "abc", nullptr},
    {"   \"x\"", "x", nullptr},
    {"\"a\\\"b\\'c\\?d\\\\\"", "a\"b'c?d\\", nullptr},
    {"\"\\a\\b\\f\\n\\r\\t\\v\"", "\a\b\f\n\r\t\v", nullptr},
    {"\"\\101\\x41\"", "AA", nullptr},
    {"\"\"", "", nullptr},
    {"\"\\8ab\"", nullptr, "Invalid escape code"},
    {"\"\\777\"", nullptr, "Octal escape code out of range"},
    {"\"\\x4g\"", nullptr, "Invalid hex escape"},
    {"\"\\x4", nullptr, "Invalid hex escape at end"},
    {"\"\\", nullptr, "Invalid escape at end"},
    {"\"\\1", nullptr, "Invalid escape at end"},
    {"\"abc", nullptr, "Missing terminator"},
    {"\"abc\" ", nullptr, "Junk following string data"},
    {"", nullptr, "Junk following string data"},
    {"   ", nullptr, "Junk following string data"},
    {"x\"abc\"", nullptr, "Junk preceding string data"},
    {"\t\"abc\"", nullptr, "Junk preceding string data"},
  };
  for (const Case& c : cases) {
    plat::DString out;
    // The "<" stands for earlier content: a good string is appended to it, and after an error the
    // buffer must hold just that again.
    out.append("<");
    try {
      // Leading spaces are skipped, but a tab counts as junk. "\777" is 511, which doesn't fit in
      // a byte.
      loc::parseQuotedString(c.input, out);
      ASSERT_NE(nullptr, c.result) << c.input;
      EXPECT_EQ(std::string("<") + c.result, out.str()) << c.input;
    } catch (plat::Exception& e) {
      ASSERT_NE(nullptr, c.error) << c.input << ": " << e.str();
      EXPECT_STREQ(c.error, e.str()) << c.input;
      EXPECT_STREQ("<", out.str()) << c.input;
    }
  }
}

TEST_F(Localize, LookupsAreSafeWhileMapsAreRebuilt) {
  loc::Localize& catalogue = loc::Localize::instance();
  // The doubled percent sign makes lookups convert the text, so the readers can meet in that step
  // too and not just in the search.
  catalogue.add("en", "test_threads_percent", "50%% done", false);
  englishProcessMap();
  std::atomic<bool> stop(false);
  std::atomic<int> wrong(0);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; t++) {
    // The readers have no setter, so they use the process map, the very one that is rebuilt below.
    readers.emplace_back([&] {
      for (int i = 0; i < 2000 && !stop; i++) {
        // The pointer is copied into a std::string at once; the text must still be readable if a
        // rebuild happens in between. Mistakes are counted and checked after the join.
        if (std::string(text("loc_time_tomorrow")) != "tomorrow") wrong++;
        if (std::string(text("test_threads_percent")) != "50% done") wrong++;
      }
    });
  }
  for (int i = 0; i < 200; i++) catalogue.rebuildTransMap(&loc::TransMap::process());
  // Ends readers that haven't done their 2000 rounds when the rebuilds are over.
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(0, wrong.load());
}

TEST_F(Localize, LocaleParameterChoosesTheProcessLanguages) {
  PoDir dir;
  std::string file = dir.write("xd", "msgid \"test_xd\"\nmsgstr \"from xd\"\n");
  plat::StringList path;
  path.emplace_back(dir.path().c_str());
  loc::Localize& catalogue = loc::Localize::instance();
  // From here on a change of localeParam sets the languages of the process map, as the lookups
  // below show without any setter.
  catalogue.start(path);

  LogCapture log("Localize");
  loc::localeParam.setParam("pt", plat::PreferencePriority);
  EXPECT_EQ((Names{"pt_BR", "pt", "en_US", "en"}), names(loc::TransMap::process().locales));
  // The list text has the names before expansion, so the bare "pt" and "en" of the map aren't in
  // it.
  EXPECT_STREQ("pt_BR:en_US", loc::localeListText().get());

  loc::localeParam.setParam("xd:fr", plat::PreferencePriority);
  EXPECT_STREQ("from xd", text("test_xd"));
  // The xd file lacks this key, so the search goes on to French.
  EXPECT_STREQ("hier", text("loc_time_yesterday"));
  loc::localeParam.setParam("de:xd", plat::PreferencePriority);
  EXPECT_STREQ("gestern", text("loc_time_yesterday"));
  // Two of the lists above contain xd, and the capture has been running since before the first of
  // them.
  int loads = 0;
  for (auto& l : log.entries())
    if (l.second == "Loaded strings from " + file) loads++;
  EXPECT_EQ(1, loads);  // a tag's files are read once

  // The fixture doesn't reset the parameter, so it would otherwise carry over into later tests.
  loc::localeParam.unset(plat::PreferencePriority);
}
