/*
 * Fills catalogue texts with typed arguments and builds the plural texts for durations, sizes and
 * rates on top of that. Both format overloads and formatText end in fillText, which scans for '%'
 * and hands each specifier to fill for the check against its argument. A mismatch never stops the
 * filling: it is kept visible in the output and reported once per text. The duration, size and
 * rate functions pick a unit, reduce the value to an int count and go through pluralText.
 */
#include "lib1/loc/Format.h"

#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Utf8.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

  plat::LogWriter vlog("Localize");

  void appendPrintf(std::string& out, const char* fmt, long long v) {
    char buf[32];
    snprintf(buf, sizeof(buf), fmt, v);
    out += buf;
  }

  // Fills one specifier; false when the letter, flags and argument do not fit.
  bool fill(std::string& out, char letter, const loc::FormatArg* arg, bool plus,
            bool hasWidth, int width) {
    if (!arg) return false;
    switch (letter) {
    case 'S':
      if (arg->kind != loc::FormatArg::Text || plus) return false;
      // A null text fills in nothing and still counts as a fit.
      if (!arg->text) return true;
      if (hasWidth)
        out += plat::utf8Sanitise(arg->text, nullptr, width).get();
      else
        out += arg->text;
      return true;
    // The '+' flag is accepted for signed values only, and a width for none of the numbers.
    case 'D':
      if (hasWidth) return false;
      if (arg->kind == loc::FormatArg::Signed) {
        appendPrintf(out, plus ? "%+lld" : "%lld", arg->intValue);
        return true;
      }
      if (arg->kind == loc::FormatArg::Unsigned && !plus) {
        appendPrintf(out, "%lld", arg->uintValue);
        return true;
      }
      return false;
    case 'X':
      if (hasWidth || plus || arg->kind != loc::FormatArg::Unsigned) return false;
      appendPrintf(out, "%llx", arg->uintValue);
      return true;
    default:
      return false;
    }
  }

  // Returns whether every specifier fitted.
  bool fillText(std::string& out, const char* text, const loc::FormatArg* args) {
    bool good = true;
    size_t len = strlen(text);
    out.reserve(len * 2);
    const char* p = text;
    for (;;) {
      const char* pct = strchr(p, '%');
      if (!pct) {
        out += p;
        break;
      }
      out.append(p, pct - p);
      if (pct[1] == '%') {
        out += '%';
        p = pct + 2;
        continue;
      }
      const char* s = pct + 1;
      bool plus = false, hasWidth = false, hasPos = false;
      int width = 0, pos = 0;
      // Position, flag and width may come in any order, each at most once: "%2$.10S" gives
      // position 2, then width 10, and stops at 'S'. Whatever cannot be read here is left to be
      // taken as the conversion letter, which fill then rejects.
      for (;;) {
        if (*s == '+' && !plus) {
          plus = true;
          s++;
          continue;
        }
        if (*s == '.' && !hasWidth) {
          const char* q = s + 1;
          int w;
          if (plat::readInt(&w, q, 10) && w > 0) {
            hasWidth = true;
            width = w;
            s = q;
            continue;
          }
          break;
        }
        if (*s >= '0' && *s <= '9' && !hasPos && args) {
          const char* q = s;
          int n;
          if (plat::readInt(&n, q, 10) && *q == '$' && n > 0 && loc::FormatArg::nth(args, n)) {
            hasPos = true;
            pos = n;
            s = q + 1;
            continue;
          }
          break;
        }
        break;
      }
      // Without a position, the argument is clear only when there is exactly one; with several, an
      // unnumbered specifier is an error.
      const loc::FormatArg* arg = nullptr;
      if (hasPos)
        arg = loc::FormatArg::nth(args, pos);
      else if (args && !args->next)
        arg = args;
      // The test of *s keeps p from stepping past the terminator. After a mismatch the scan
      // resumes right behind the '%'.
      if (*s && fill(out, *s, arg, plus, hasWidth, width)) {
        p = s + 1;
      } else {
        out += "%%";
        p = pct + 1;
        good = false;
      }
    }
    return good;
  }

  const int allCounts[2] = {INT_MIN, INT_MAX};
  // Matches durationText, which changes to a larger unit only from two of it on.
  const int twoAndMore[2] = {2, INT_MAX};

  plat::DString pluralText(const char* key, int count, const int range[2]) {
    const char* text = loc::translatePlural(key, count, range[0], range[1], __FILE__, __LINE__);
    plat::DString out;
    loc::FormatArg arg(count);
    return std::move(loc::format(out, text, &arg));
  }

  // Needed for GiB per second, where a 64-bit value shifted by 30 can still have 34 bits; the
  // other counts fit an int.
  int clampCount(uint64_t v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

}

namespace loc {

  const FormatArg* FormatArg::nth(const FormatArg* list, int n) {
    if (n < 1) return nullptr;
    while (list && --n > 0) list = list->next;
    return list;
  }

  plat::String formatText(const char* text, const FormatArg* args) {
    std::string out;
    if (!fillText(out, text ? text : "", args))
      vlog.error("Bad loc string for args - %s", text);
    return plat::String(out.c_str());
  }

  // The text is completed before out is cleared, so text and arguments may point into out itself.
  plat::DString& format(plat::DString& out, const char* text, const FormatArg* args) {
    std::string filled;
    if (!fillText(filled, text ? text : "", args))
      vlog.error("Bad loc string for args - %s", text);
    out.clear();
    out.append(filled.c_str(), static_cast<int>(filled.size()));
    return out;
  }

  // The list's elements are const, so they are copied to be linked. The vector must not grow after
  // that, as the links point into it.
  plat::DString& format(plat::DString& out, const char* text,
                        std::initializer_list<FormatArg> args) {
    std::vector<FormatArg> linked(args.begin(), args.end());
    for (size_t i = 0; i + 1 < linked.size(); i++) linked[i].next = &linked[i + 1];
    if (!linked.empty()) linked.back().next = nullptr;
    return format(out, text, linked.empty() ? nullptr : &linked[0]);
  }

  // 119 stays in seconds and 120 becomes 2 minutes; 7199 gives 119 minutes and 7200 gives 2 hours.
  // Negative values come out as seconds.
  plat::DString durationText(int s) {
    if (s >= 172800) return pluralText("loc_period_day", s / 86400, twoAndMore);
    if (s >= 7200) return pluralText("loc_period_hour", s / 3600, twoAndMore);
    if (s >= 120) return pluralText("loc_period_minute", s / 60, twoAndMore);
    return pluralText("loc_period_second", s, allCounts);
  }

  // The largest unit with a nonzero count wins: 1048575 >> 20 is 0, so it shows as 1023 KiB.
  plat::DString byteSizeText(uint64_t v) {
    if (v >> 40) return pluralText("loc_bytesize_tebi", clampCount(v >> 40), allCounts);
    if (v >> 30) return pluralText("loc_bytesize_gibi", clampCount(v >> 30), allCounts);
    if (v >> 20) return pluralText("loc_bytesize_mebi", clampCount(v >> 20), allCounts);
    if (v >> 10) return pluralText("loc_bytesize_kibi", clampCount(v >> 10), allCounts);
    return pluralText("loc_bytesize_unit", clampCount(v), allCounts);
  }

  plat::DString byteRateText(uint64_t v) {
    if (v >> 30) return pluralText("loc_byterate_gibi", clampCount(v >> 30), allCounts);
    if (v >> 20) return pluralText("loc_byterate_mebi", clampCount(v >> 20), allCounts);
    if (v >> 10) return pluralText("loc_byterate_kibi", clampCount(v >> 10), allCounts);
    return pluralText("loc_byterate_unit", clampCount(v), allCounts);
  }

  // The setter has to stay in scope until the wrapping is done.
  void wrapInCLocale(plat::DString& text, int width, int indent) {
    LocaleSetter setter(nullptr);
    text.wrap(width, indent);
  }

}
