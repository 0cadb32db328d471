/*
 * Checks the editing of strftime formats, which drops or adds seconds and removes time or zone
 * fields, and the date and time texts made for given moments. The editing tests are plain string
 * work over tables. The other texts depend on the locale, so the table of exact texts is preceded
 * by a choice of "C".
 */
#include "lib1/loc/DateTimeText.h"

#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/plat/Time.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

  // Saturday, 15 June 2024, 13:05:09. Months, weekdays and days of the year count from 0, so the
  // day of the year is 31+29+31+30+31+14 = 166. The weekday is filled in by hand, since strftime
  // doesn't derive it.
  struct tm sampleTime() {
    struct tm t;
    memset(&t, 0, sizeof(t));
    t.tm_year = 2024 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 15;
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_wday = 6;
    t.tm_yday = 166;
    return t;
  }

}

TEST(DateTimeText, FormatEditing) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case withoutSeconds[] = {
    {"%H:%M:%S", "%H:%M"},
    {"%T", "%R"},
    {"%r", "%I:%M %p"},
    {"%I:%M:%S %p", "%I:%M %p"},
    {"%H.%M.%S Uhr", "%H.%M Uhr"},
    {"%H時%M分%S秒", "%H時%M分"},
    {"%H:%M:%OS", "%H:%M"},
    {"%H:%M", "%H:%M"},
  };
  for (const Case& c : withoutSeconds) {
    std::string f = c.in;
    // The second argument is the long form of %r: without its seconds it becomes "%I:%M %p".
    loc::removeSeconds(f, "%I:%M:%S %p");
    EXPECT_EQ(c.out, f) << c.in;
  }
  const Case withSeconds[] = {
    {"%R", "%R:%S"},
    {"%H:%M", "%H:%M:%S"},
    {"%I.%M %p", "%I.%M.%S %p"},
    {"%k:%M", "%k:%M:%S"},
    {"%Hh%M", nullptr},
    {"%M", nullptr},
    {"%H時%M分", nullptr},
  };
  for (const Case& c : withSeconds) {
    std::string f = c.in;
    // The separator between hour and minute is repeated before %S, so "%I.%M %p" becomes "%I.%M.%S
    // %p". Where that can't be done, as in "%Hh%M", the result is false and the format stays as it
    // was.
    EXPECT_EQ(c.out != nullptr, loc::addSeconds(f)) << c.in;
    EXPECT_EQ(c.out ? c.out : c.in, f) << c.in;
  }
}

TEST(DateTimeText, RemovingFields) {
  struct Case {
    const char* in;
    bool zoneOnly;
    const char* out;
  } cases[] = {
    {"%a %d %b %Y %r %Z", false, "%a %d %b %Y"},
    {"%a %b %e %H:%M:%S %Y", false, "%a %b %e %Y"},
    {"%H:%M, %d.%m.%Y", false, "%d.%m.%Y"},
    {"%Y-%m-%dT%H:%M:%S", false, "%Y-%m-%d"},
    {"%A, %d. %B %Y %X", false, "%A, %d. %B %Y"},
    {"%a %d %b %Y %T %Z", true, "%a %d %b %Y %T"},
    {"%H:%M:%S %z", true, "%H:%M:%S"},
    {"%Z %H:%M", true, "%H:%M"},
    {"%d/%m/%Y", false, "%d/%m/%Y"},
  };
  for (const Case& c : cases) {
    std::string f = c.in;
    // Separators go with the fields they joined: the "T" in "%Y-%m-%dT%H:%M:%S" and the comma in
    // "%H:%M, %d.%m.%Y" disappear too.
    loc::removeFormatFields(f, "%H:%M:%S", c.zoneOnly);
    EXPECT_EQ(c.out, f) << c.in;
  }
}

TEST(DateTimeText, TextsInThePosixLocale) {
  plat::StringList c;
  c.emplace_back("C");
  loc::chooseOsLocale(c);
  struct tm t = sampleTime();
  struct Case {
    int date, time;
    const char* text;
  } cases[] = {
    {0, 3, "06/15/24"},
    {3, 0, "13:05"},
    {3, 1, "13:05:09"},
    {0, 0, "06/15/24, 13:05"},
    {1, 3, "Sat Jun 15 2024"},
    {1, 0, "Sat Jun 15 13:05 2024"},
    {2, 1, "Saturday June 15 13:05:09 2024"},
    {3, 3, "<date error>"},
  };
  // A 3 leaves out the date or the time, and two of them leave nothing to show, hence the error
  // text. Date style 1 puts the time before the year.
  for (const Case& k : cases)
    EXPECT_STREQ(k.text, loc::DateTimeText(k.date, k.time, t).str()) << k.date << "/" << k.time;
  // The zone name depends on the host, so the check ends at the space before it.
  std::string zoned = loc::DateTimeText(3, 2, t).str();
  EXPECT_EQ(0u, zoned.find("13:05:09 ")) << zoned;
}

TEST(DateTimeText, DaysRelativeToToday) {
  struct tm now;
  plat::localTime(&now, plat::now());
  struct tm day = now;
  // Noon keeps the shifted days clear of the hours that clock changes skip or repeat.
  day.tm_hour = 12;
  day.tm_min = 0;
  day.tm_sec = 0;
  EXPECT_STREQ("12:00", loc::dayRelativeText(day).get());
  struct tm other = day;
  // The day may become 0 here; mktime turns that into the last day of the month before.
  other.tm_mday -= 1;
  mktime(&other);
  EXPECT_STREQ("yesterday", loc::dayRelativeText(other).get());
  other = day;
  other.tm_mday += 1;
  mktime(&other);
  EXPECT_STREQ("tomorrow", loc::dayRelativeText(other).get());
  {
    loc::LocaleSetter german("de");
    EXPECT_STREQ("morgen", loc::dayRelativeText(other).get());
  }
  other = day;
  other.tm_year -= 3;
  mktime(&other);
  EXPECT_STREQ(loc::DateTimeText(0, 3, other).str(), loc::dayRelativeText(other).get());
}
