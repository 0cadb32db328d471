#ifndef LIB1_LOC_FORMAT_H
#define LIB1_LOC_FORMAT_H

#include "lib1/plat/DString.h"
#include "lib1/plat/String.h"

#include <cstdint>
#include <initializer_list>

// Filling catalogue texts: "%S" (text), "%D" (decimal), "%X" (hexadecimal),
// optionally numbered ("%2$S"), with a '+' flag for signed decimals and a
// byte width for texts ("%.10S"). "%%" gives "%"; a specifier that does not
// fit its argument comes out as "%%" followed by the rest of it as text and
// is logged.
namespace loc {

  // One argument, linked to the next; arguments are numbered from 1.
  struct FormatArg {
    enum Kind { Signed = 0, Unsigned = 1, Text = 2 };

    FormatArg(int v, const FormatArg* n = nullptr)
      : kind(Signed), intValue(v), uintValue(0), text(nullptr), next(n) {}
    FormatArg(unsigned int v, const FormatArg* n = nullptr)
      : kind(Unsigned), intValue(0), uintValue(v), text(nullptr), next(n) {}
    FormatArg(const char* t, const FormatArg* n = nullptr)
      : kind(Text), intValue(0), uintValue(0), text(t), next(n) {}

    // The n-th argument of the list, or null when the list is shorter.
    static const FormatArg* nth(const FormatArg* list, int n);

    int kind;
    int intValue;
    unsigned int uintValue;
    const char* text;
    const FormatArg* next;
  };

  // Replaces out's content with the filled text; returns out.
  plat::DString& format(plat::DString& out, const char* text, const FormatArg* args);
  // The same with the arguments in order, for callers that do not link
  // them themselves.
  plat::DString& format(plat::DString& out, const char* text,
                        std::initializer_list<FormatArg> args);
  plat::String formatText(const char* text, const FormatArg* args);

  // "%D seconds", "%D minutes", ... in the user's language.
  plat::DString durationText(int seconds);
  // Binary units: "%D bytes", "%D KiB" ... "%D TiB"; counts are truncated.
  plat::DString byteSizeText(uint64_t bytes);
  // As byteSizeText per second, up to GiB/s.
  plat::DString byteRateText(uint64_t bytesPerSecond);

  // Word-wraps the text under the system-library locale of the chosen
  // language, so that character widths follow that language whatever the
  // process-wide locale is.
  void wrapInCLocale(plat::DString& text, int width, int indent);

}

#endif
