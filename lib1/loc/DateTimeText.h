#ifndef LIB1_LOC_DATETIMETEXT_H
#define LIB1_LOC_DATETIMETEXT_H

#include "lib1/plat/DString.h"
#include "lib1/plat/String.h"

#include <ctime>
#include <string>

namespace loc {

  // Texts of a broken-down local time in the formats of the chosen
  // language's system-library locale, as UTF-8.
  class DateTimeText {
  public:
    enum DateStyle { ShortDate = 0, DateTime = 1, LongDateTime = 2, NoDate = 3 };
    enum TimeStyle { HoursMinutes = 0, Seconds = 1, SecondsZone = 2, NoTime = 3 };

    // "<date error>" when the text cannot be built.
    DateTimeText(int dateStyle, int timeStyle, const struct tm& tm);
    const char* str() const { return text.get(); }

    bool build(int dateStyle, int timeStyle, const struct tm& tm);

  private:
    plat::String text;
  };

  // "yesterday", "tomorrow", the time of day for today, else the short date.
  plat::String dayRelativeText(const struct tm& tm);

  // The time of day: detail 0 hours and minutes, 1 with seconds, 2 with
  // seconds and time zone. The formats are taken from the calling thread's
  // locale; codesetKind tells how its texts are encoded.
  bool timeText(plat::DString& out, int detail, const struct tm& tm, int codesetKind);

  // Format editing; formats are UTF-8 here.
  void removeSeconds(std::string& format, const std::string& amPmFormat);
  bool addSeconds(std::string& format);
  void removeFormatFields(std::string& format, const std::string& timeFormat, bool zoneOnly);

}

#endif
