/*
 * Builds date and time texts by editing the locale's own strftime-style formats before they are
 * run, so that seconds and time zone can be added or dropped while the order and separators of the
 * language stay. DateTimeText::build fetches the formats, expands nested fields, edits them and
 * formats the result; timeText does the same for a time of day alone, and dayRelativeText chooses
 * a style by comparing calendar days. The formats are read and run under the calling thread's
 * locale, so build keeps a LocaleSetter alive for its whole length. Failures travel up as false,
 * and the constructor turns them into the error text.
 */
#include "lib1/loc/DateTimeText.h"

#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/plat/Time.h"
#include "lib1/plat/Utf8.h"

#include <cstring>
#include <langinfo.h>
#include <vector>

namespace {

  // Serves in both directions: a formatted result equal to this text counts as a failure, and the
  // constructor stores it when build fails.
  const char* dateError = "<date error>";

  // A half-open byte range [start, end) of a format string. It goes stale as soon as the string
  // before it is edited.
  struct Stretch {
    size_t start;
    size_t end;
  };

  bool isPunct(unsigned char c) { return c < 0x80 && ispunct(c); }
  bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  // Length of the letter at p: an ASCII letter or one whole non-ASCII
  // character (the unit signs of some languages); 0 when there is none.
  size_t letterLength(const std::string& s, size_t p) {
    if (p >= s.size()) return 0;
    unsigned char c = s[p];
    if (isAsciiLetter(c)) return 1;
    if (c < 0xC0) return 0;
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (p + n > s.size()) return 0;
    for (size_t i = 1; i < n; i++)
      if ((static_cast<unsigned char>(s[p + i]) & 0xC0) != 0x80) return 0;
    return n;
  }

  // The '%' fields of a format: each with its conversion letter, skipping
  // an O or E modifier; "%%" is text.
  template <typename Visit>
  void forEachField(const std::string& f, Visit visit) {
    // The visitor gets the offset of the '%', the offset just past the conversion letter, and the
    // letter: "%OS" at 0 gives (0, 3, 'S'). A '%' with no letter after it ends the walk.
    for (size_t i = 0; i < f.size(); i++) {
      if (f[i] != '%') continue;
      if (i + 1 < f.size() && f[i + 1] == '%') {
        i++;
        continue;
      }
      size_t j = i + 1;
      if (j < f.size() && (f[j] == 'O' || f[j] == 'E')) j++;
      if (j >= f.size()) return;
      visit(i, j + 1, f[j]);
      i = j;
    }
  }

  // withX is false where "%X" has already been expanded into the locale's time format.
  bool isTimeField(char c, bool withX) {
    return strchr("HIklMpPrRST", c) != nullptr || (withX && c == 'X');
  }
  bool isZoneField(char c) { return c == 'z' || c == 'Z'; }

  // The end of a field, taking a letter that follows "%S" with it.
  size_t fieldEnd(const std::string& f, size_t end, char letter) {
    // Formats such as "%H時%M分%S秒" put a unit sign after the seconds, which would be left stranded
    // if the field went alone.
    return letter == 'S' ? end + letterLength(f, end) : end;
  }

  bool has(const std::string& f, const char* what) { return f.find(what) != std::string::npos; }

  bool hasSecondsField(const std::string& f) {
    return has(f, "%T") || has(f, "%r") || has(f, "%S") || has(f, "%OS");
  }
  bool hasZoneField(const std::string& f) { return has(f, "%Z") || has(f, "%z"); }

  // The search resumes after the inserted text, so a replacement may contain the searched text:
  // "%R" to "%R:%S" would otherwise never end.
  void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
      s.replace(pos, from.size(), to);
      pos += to.size();
    }
  }

  // Decides whether two fields belong to one stretch: the gap may be empty, a single letter such
  // as a unit sign, or just spaces and ASCII punctuation. A '%' in the gap means another field or
  // a literal percent sign, so it separates.
  bool onlySeparators(const std::string& s, size_t from, size_t to) {
    if (from == to) return true;
    if (letterLength(s, from) == to - from) return true;
    for (size_t i = from; i < to; i++) {
      unsigned char c = s[i];
      if (c == '%' || !(c == ' ' || isPunct(c))) return false;
    }
    return true;
  }

  // The formats of the calling thread's locale as UTF-8.
  class LocaleFormats {
  public:
    explicit LocaleFormats(int kind) : kind(kind) {}
    // Returns a copy, because a later nl_langinfo call may overwrite the buffer of an earlier one.
    // Every codeset kind other than CodesetUtf8 is read as Latin-1.
    std::string get(nl_item item) const {
      const char* text = nl_langinfo(item);
      if (!text) return std::string();
      plat::String utf8 = kind == loc::CodesetUtf8 ? plat::utf8Sanitise(text)
                                                   : plat::latin1ToUtf8(text);
      return utf8.get() ? utf8.get() : "";
    }
    // strftime of a UTF-8 format; false when it fails.
    bool format(std::string& out, const std::string& fmt, const struct tm& tm) const {
      plat::DString result;
      if (kind == loc::CodesetUtf8) {
        plat::appendTime(result, fmt.c_str(), &tm);
      } else {
        // Names of days and months come out in the locale's encoding, so the format is converted
        // to match and the whole result is converted back.
        plat::String native = plat::utf8ToLatin1(fmt.c_str());
        plat::DString raw;
        plat::appendTime(raw, native, &tm);
        plat::String utf8 = plat::latin1ToUtf8(raw.str());
        result.append(utf8.get() ? utf8.get() : "");
      }
      if (strcmp(result.str(), dateError) == 0) return false;
      out = result.str();
      return true;
    }
    int kind;
  };

  // Fills a catalogue text with two arguments. Such a text has to number its specifiers ("%1$S",
  // "%2$S"), as the formatter accepts unnumbered ones for a single argument only. Arguments are
  // not scanned again, so a strftime field passed in as a or b survives.
  std::string fill2(const char* key, const std::string& a, const std::string& b) {
    plat::DString out;
    loc::format(out, loc::translate(key, __FILE__, __LINE__, true), {a.c_str(), b.c_str()});
    return out.str();
  }

}

namespace loc {

  // Takes the seconds out together with one separator before them and a unit letter after them: in
  // "%H:%M:%S" the stretch is ":%S", leaving "%H:%M". The compound fields are expanded first
  // because "%T" and "%r" hide their seconds.
  void removeSeconds(std::string& f, const std::string& amPmFormat) {
    replaceAll(f, "%T", "%R");
    if (has(f, "%r")) replaceAll(f, "%r", amPmFormat);
    size_t at = f.find("%S");
    size_t len = 2;
    if (at == std::string::npos) {
      at = f.find("%OS");
      len = 3;
    }
    if (at == std::string::npos) return;
    size_t end = at + len + letterLength(f, at + len);
    size_t start = at;
    if (start > 0) {
      // A '%' before the field is the second half of "%%" and must stay.
      unsigned char before = f[start - 1];
      if ((before == ' ' || isPunct(before)) && before != '%') start--;
    }
    replaceAll(f, f.substr(start, end - start), "");
  }

  // Repeats the separator found between hour and minute: in "%H.%M" the minute is at 3, the
  // separator is '.', and the result is "%H.%M.%S". Returns false with the format unchanged when
  // no hour field and single punctuation character stand right before "%M"; m >= 3 keeps the look
  // back inside the string.
  bool addSeconds(std::string& f) {
    if (has(f, "%R")) {
      replaceAll(f, "%R", "%R:%S");
      return true;
    }
    size_t m = f.find("%M");
    if (m == std::string::npos || m < 3) return false;
    unsigned char p = f[m - 1];
    if (!isPunct(p) || p == '%' || f[m - 3] != '%' || !strchr("HIkl", f[m - 2])) return false;
    f.insert(m + 2, std::string(1, static_cast<char>(p)) + "%S");
    return true;
  }

  void removeFormatFields(std::string& f, const std::string& timeFormat, bool zoneOnly) {
    if (!zoneOnly) {
      // These go first because the literal 'T' is neither field nor separator and would remain
      // after the time was removed.
      static const char* const isoForms[] = {"%FT%H:%M:%S", "%FT%R:%S", "%FT%T",
                                             "%Y-%m-%dT%H:%M:%S", "%Y-%m-%dT%R:%S",
                                             "%Y-%m-%dT%T"};
      for (const char* iso : isoForms) replaceAll(f, iso, "%Y-%m-%d");
      // The locale's whole time format becomes one field, so literal text inside it disappears
      // too.
      replaceAll(f, timeFormat, "%X");
    }
    std::vector<Stretch> stretches;
    forEachField(f, [&](size_t start, size_t end, char letter) {
      if (isZoneField(letter) || (!zoneOnly && isTimeField(letter, true)))
        stretches.push_back({start, fieldEnd(f, end, letter)});
    });
    // Fields with just separators between them become one stretch, so "%H:%M:%S" is removed as a
    // whole and not as three pieces.
    std::vector<Stretch> merged;
    for (const Stretch& s : stretches) {
      if (!merged.empty() && onlySeparators(f, merged.back().end, s.start))
        merged.back().end = s.end;
      else
        merged.push_back(s);
    }
    for (Stretch& s : merged) {
      // Removing a stretch leaves separators on both sides, and one side has to go with it. A
      // space weighs 1 and punctuation 2.
      int leftWeight = 0, rightWeight = 0;
      size_t left = s.start;
      while (left > 0) {
        unsigned char c = f[left - 1];
        // A dot that does not touch the stretch belongs to the text before it, as in "%b. %H:%M",
        // and stays.
        if (c == '.' && left != s.start) break;
        if (c == ' ')
          leftWeight += 1;
        else if (isPunct(c) && c != ')' && c != '%')
          leftWeight += 2;
        else
          break;
        left--;
      }
      size_t right = s.end;
      while (right < f.size()) {
        unsigned char c = f[right];
        if (c == ' ')
          rightWeight += 1;
        else if (isPunct(c) && c != '%' && c != '(')
          rightWeight += 2;
        else
          break;
        right++;
      }
      // At the end of the format the left separators go, at its start the right ones; elsewhere
      // the lighter side goes, and the right one on a tie. In "%d %H:%M, %Y" the left weighs 1 and
      // the right 3, which gives "%d, %Y".
      if (s.end == f.size() || (s.start != 0 && leftWeight < rightWeight))
        s.start = left;
      else
        s.end = right;
    }
    // Erasing from the back keeps the earlier offsets valid. Two neighbours may both have claimed
    // the separators between them, so the end is cut at the next start.
    for (size_t i = merged.size(); i-- > 0;) {
      size_t end = merged[i].end;
      if (i + 1 < merged.size() && end > merged[i + 1].start) end = merged[i + 1].start;
      f.erase(merged[i].start, end > merged[i].start ? end - merged[i].start : 0);
    }
  }

  // Edits the locale's time format to the wanted detail, falling back to "%H:%M:%S" when seconds
  // cannot be fitted in. The output is appended to only on success.
  bool timeText(plat::DString& out, int detail, const struct tm& tm, int codesetKind) {
    LocaleFormats formats(codesetKind);
    std::string f = formats.get(T_FMT);
    if (detail == 0) {
      removeSeconds(f, formats.get(T_FMT_AMPM));
    } else if (!hasSecondsField(f) && !addSeconds(f)) {
      f = "%H:%M:%S";
    }
    // The zone is joined to the format, not to the finished text, so "%Z" is expanded with the
    // other fields.
    if (detail == 2 && !hasZoneField(f))
      f = fill2("loc_timezone_separator", f, "%Z");
    else if (detail < 2 && hasZoneField(f))
      removeFormatFields(f, formats.get(T_FMT), true);
    std::string text;
    if (!formats.format(text, f, tm)) return false;
    out.append(text.c_str(), static_cast<int>(text.size()));
    return true;
  }

  DateTimeText::DateTimeText(int dateStyle, int timeStyle, const struct tm& tm) {
    if (!build(dateStyle, timeStyle, tm)) text = plat::String(dateError);
  }

  // Returns false and leaves text untouched when neither date nor time is asked for or when
  // formatting fails.
  bool DateTimeText::build(int dateStyle, int timeStyle, const struct tm& tm) {
    if (dateStyle == NoDate && timeStyle == NoTime) return false;
    LocaleSetter setter(nullptr);
    LocaleFormats formats(setter.osLocale.kind);
    int kind = setter.osLocale.kind;
    plat::DString result;

    // Joins a finished date and a separately built time through the catalogue's separator text.
    auto dateWithTime = [&](const std::string& date) {
      if (timeStyle == NoTime) {
        result.append(date.c_str());
        return true;
      }
      plat::DString time;
      if (!timeText(time, timeStyle, tm, kind)) return false;
      result.append(fill2("loc_timedate_separator", date, time.str()).c_str());
      return true;
    };

    if (dateStyle == NoDate) {
      if (!timeText(result, timeStyle, tm, kind)) return false;
    } else if (dateStyle == ShortDate) {
      std::string f = formats.get(D_FMT);
      replaceAll(f, "%A", "%a");
      replaceAll(f, "%B", "%b");
      std::string date;
      if (!formats.format(date, f, tm) || !dateWithTime(date)) return false;
    } else {
      std::string timeFormat = formats.get(T_FMT);
      std::string f = formats.get(D_T_FMT);
      // Nested fields are opened so that the edits below can see the seconds and zone in them.
      // "%X" comes before "%r" because the time format may itself contain "%r". Without a time,
      // "%X" is left to be removed as one field.
      if (timeStyle < NoTime) {
        replaceAll(f, "%X", timeFormat);
        replaceAll(f, "%r", formats.get(T_FMT_AMPM));
      }
      replaceAll(f, "%x", formats.get(D_FMT));
      if (dateStyle == DateTime) {
        replaceAll(f, "%A", "%a");
        replaceAll(f, "%B", "%b");
      } else {
        // The dotted forms go first, so the dot of an abbreviation disappears with it: "%d. %b.
        // %Y" becomes "%d. %B %Y".
        replaceAll(f, "%a.", "%A");
        replaceAll(f, "%b.", "%B");
        replaceAll(f, "%a", "%A");
        replaceAll(f, "%b", "%B");
      }
      if (timeStyle == NoTime) {
        removeFormatFields(f, timeFormat, false);
      } else if (timeStyle == HoursMinutes) {
        removeSeconds(f, formats.get(T_FMT_AMPM));
        // addSeconds in the next condition edits f when it succeeds, so the branches after it work
        // on a format that has seconds.
        removeFormatFields(f, timeFormat, true);
      } else if (!hasSecondsField(f) && !addSeconds(f)) {
        // The time in this format cannot take seconds, so it is removed and a separate time text
        // is joined to the date.
        removeFormatFields(f, timeFormat, false);
        std::string date;
        if (!formats.format(date, f, tm) || !dateWithTime(date)) return false;
        text = plat::String(result.str());
        return true;
      } else if (timeStyle == Seconds) {
        removeFormatFields(f, timeFormat, true);
      } else if (!hasZoneField(f)) {
        // Finds the span from the first to the last time field, so that the zone lands next to the
        // time even when the year follows it.
        size_t first = std::string::npos, last = 0;
        forEachField(f, [&](size_t start, size_t end, char letter) {
          if (!isTimeField(letter, false)) return;
          if (first == std::string::npos) first = start;
          last = fieldEnd(f, end, letter);
        });
        if (first != std::string::npos)
          f.replace(first, last - first,
                    fill2("loc_timezone_separator", f.substr(first, last - first), "%Z"));
      }
      std::string out;
      if (!formats.format(out, f, tm)) return false;
      result.append(out.c_str());
    }
    text = plat::String(result.str());
    return true;
  }

  // Both dates are reduced to whole day numbers at 0:00, so the hour plays no part and month or
  // year ends need no special case. A date makeTime rejects is shown as a short date.
  plat::String dayRelativeText(const struct tm& tm) {
    struct tm today;
    plat::localTime(&today, plat::now());
    int64_t todayNumber, dayNumber;
    try {
      todayNumber = plat::makeTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 0, 0, 0) /
                    plat::ticksPerDay;
      dayNumber = plat::makeTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0) /
                  plat::ticksPerDay;
    } catch (plat::Exception&) {
      return plat::String(DateTimeText(DateTimeText::ShortDate, DateTimeText::NoTime, tm).str());
    }
    if (dayNumber == todayNumber - 1) return plat::String(LOC_TRANSLATE("loc_time_yesterday"));
    if (dayNumber == todayNumber + 1) return plat::String(LOC_TRANSLATE("loc_time_tomorrow"));
    if (dayNumber == todayNumber)
      return plat::String(DateTimeText(DateTimeText::NoDate, DateTimeText::HoursMinutes, tm).str());
    return plat::String(DateTimeText(DateTimeText::ShortDate, DateTimeText::NoTime, tm).str());
  }

}
