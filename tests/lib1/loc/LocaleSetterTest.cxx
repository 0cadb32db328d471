/*
 * Checks that a LocaleSetter switches the calling thread's languages and OS locale while it lives
 * and puts the former ones back when it goes. Setters on a thread nest and must be destroyed in
 * reverse order. One made with a null list takes the choice of the setter around it, or the
 * process's choice if there is none.
 */
#include "lib1/loc/unix/LocaleSetter.h"

#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "lib1/plat/DString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>

TEST(LocaleSetter, NestedSettersShareTheOuterChoice) {
  EXPECT_STREQ("C", loc::currentOsLocale().name.get());
  {
    loc::LocaleSetter outer("fr:de");
    // The first check that succeeds ends the condition and leaves its locale in c, so the
    // expectation also fits a host that has French or German.
    loc::OsLocale c;
    // Neither language is installed here, so "C" in its best spelling.
    if (!loc::checkOsLocale("fr_FR", c) && !loc::checkOsLocale("de_DE", c))
      loc::checkOsLocale("C", c);
    EXPECT_STREQ(c.name.get(), loc::currentOsLocale().name.get());
    EXPECT_STREQ("hier", LOC_TRANSLATE("loc_time_yesterday"));
    {
      loc::LocaleSetter inner(nullptr);
      EXPECT_STREQ(outer.osLocale.name.get(), inner.osLocale.name.get());
      EXPECT_STREQ("fr:de", loc::currentLocaleNames().get());
      EXPECT_STREQ("hier", LOC_TRANSLATE("loc_time_yesterday"));
    }
    // An empty list differs from null: nothing is taken over from the outer setter.
    loc::LocaleSetter empty("");
    EXPECT_TRUE(empty.names.isNull());
    EXPECT_EQ(nullptr, empty.transMap.get());
  }
  EXPECT_STREQ("C", loc::currentOsLocale().name.get());
}

TEST(LocaleSetter, ListsArePerThread) {
  std::string workerText;
  loc::LocaleSetter spanish("es");
  std::thread worker([&] {
    // The worker has no setter yet, so it sees the process's English and not the Spanish of the
    // thread that started it.
    std::string before = LOC_TRANSLATE("loc_time_tomorrow");
    loc::LocaleSetter german("de");
    workerText = before + " " + LOC_TRANSLATE("loc_time_tomorrow");
  });
  worker.join();
  EXPECT_EQ("tomorrow morgen", workerText);
  EXPECT_STREQ("mañana", LOC_TRANSLATE("loc_time_tomorrow"));
}

TEST(LocaleSetter, WithoutListTakesTheProcessChoice) {
  plat::StringList list;
  list.emplace_back("C");
  loc::chooseOsLocale(list);
  loc::LocaleSetter setter(nullptr);
  EXPECT_STREQ(loc::processOsLocale().name.get(), setter.osLocale.name.get());
  EXPECT_STREQ(loc::localeListText().get(), loc::currentLocaleNames().get());
}

TEST(LocaleSetter, ThreadLocaleFollowsTheSetterAndReturns) {
  // With null, setlocale just reports the current locale, as uselocale does with 0. The text is
  // copied, since a later call may overwrite it.
  std::string processBefore = setlocale(LC_ALL, nullptr);
  locale_t before = uselocale(static_cast<locale_t>(0));
  {
    loc::LocaleSetter setter("C");
    // The system may not provide a locale object; then there is nothing to compare.
    if (setter.cLocale->created) {
      EXPECT_EQ(setter.cLocale->created, uselocale(static_cast<locale_t>(0)));
    }
  }
  EXPECT_EQ(before, uselocale(static_cast<locale_t>(0)));
  EXPECT_EQ(processBefore, setlocale(LC_ALL, nullptr));
}

TEST(LocaleSetter, DestroyingOutOfOrderIsFatal) {
  // The statements run in a child process, so neither the abort nor the setter left behind touches
  // this one.
  EXPECT_DEATH(
      {
        loc::LocaleSetter* outer = new loc::LocaleSetter("de");
        new loc::LocaleSetter(nullptr);
        delete outer;
      },
      "thrInst == this");
}

TEST(LocaleSetter, WrapsUnderTheChosenLocale) {
  plat::DString text;
  text.append("one two three four");
  // Lines hold 9 columns and later ones start with 2 spaces. "one two" takes 7, and "  three" also
  // 7, so another word fits on neither.
  loc::wrapInCLocale(text, 9, 2);
  EXPECT_STREQ("one two\n  three\n  four", text.str());
}
