/*
 * Calls the CUPS client library through function pointers looked up at run time, so a program
 * without CUPS still starts and meets an exception only when it calls one. Dests, PpdFile and
 * OptionList hold what the library hands out and give it back in their destructors. printPS finds
 * the destination in a fresh list, gathers its options and submits the file.
 */
#include "libs/print/CupsApi.h"

#include "lib1/plat/DynamicFn.h"
#include "lib1/plat/LogWriter.h"

#include <strings.h>
#include <unistd.h>

#include <cstdarg>

namespace {

  plat::LogWriter vlog("CupsApi");

  // One binding per function, made on its first use. Never released: the
  // library keeps per-thread state of its own until the process ends.
  template <class F> struct Bound {
    explicit Bound(const char* name) : name(name), binding(cups::library, name) {}
    F get() const {
      // Checked here rather than in the constructor, so present() can ask about an optional
      // function without a throw.
      if (!binding.fn) throw plat::DynamicFnLoadFailed(name, cups::library);
      return binding.as<F>();
    }
    bool present() const { return binding.fn != nullptr; }
    const char* name;
    plat::DynamicFn binding;
  };

// Defines an accessor whose name and looked-up symbol come from one word: cupsServer gives
// cupsServerFn(), which binds "cupsServer" on its first call. The local static is set up once, and
// as a plain pointer it has no destructor to run at exit.
#define CUPS_FN(name, type)                      \
  const Bound<type>& name##Fn() {                \
    static Bound<type>* b = new Bound<type>(#name); \
    return *b;                                   \
  }

  typedef const char* (*PasswordCb)(const char*);
  CUPS_FN(cupsServer, const char* (*)())
  CUPS_FN(cupsSetPasswordCB, void (*)(PasswordCb))
  CUPS_FN(cupsGetDests, int (*)(cups::Dest**))
  CUPS_FN(cupsGetDest, cups::Dest* (*)(const char*, const char*, int, cups::Dest*))
  CUPS_FN(cupsFreeDests, void (*)(int, cups::Dest*))
  CUPS_FN(cupsGetOption, const char* (*)(const char*, int, cups::Option*))
  CUPS_FN(cupsGetPPD, const char* (*)(const char*))
  CUPS_FN(ppdOpenFile, void* (*)(const char*))
  CUPS_FN(ppdClose, void (*)(void*))
  CUPS_FN(ppdPageWidth, float (*)(void*, const char*))
  CUPS_FN(ppdPageLength, float (*)(void*, const char*))
  CUPS_FN(cupsAddOption, int (*)(const char*, const char*, int, cups::Option**))
  CUPS_FN(cupsFreeOptions, void (*)(int, cups::Option*))
  CUPS_FN(cupsPrintFile, int (*)(const char*, const char*, const char*, int, cups::Option*))
  CUPS_FN(cupsLastErrorString, const char* (*)())
  CUPS_FN(cupsLastError, int (*)())
  CUPS_FN(ippErrorString, const char* (*)(int))

  const char* emptyPassword(const char*) { return ""; }

  // Takes the library's own text where that function exists, else turns the last error code into
  // words. Has to be called before another CUPS call replaces the error.
  const char* lastErrorText() {
    if (cupsLastErrorStringFn().present()) return cupsLastErrorStringFn().get()();
    return ippErrorStringFn().get()(cupsLastErrorFn().get()());
  }

  // The options of one print, freed on destruction.
  struct OptionList {
    ~OptionList() {
      if (options) cupsFreeOptionsFn().get()(count, options);
    }
    void add(const char* name, const char* value) {
      // The library may move the array as it grows and returns the new length, so both are stored
      // back. A name already present gets the new value instead of a second entry.
      count = cupsAddOptionFn().get()(name, value, count, &options);
    }
    int count = 0;
    cups::Option* options = nullptr;
  };

  struct MediaName {
    int code;
    const char* name;
  };
  // The codes are those of the paper table that choosePaperSize searches, and each code here has a
  // row there.
  const MediaName mediaNames[] = {
    {1, "Letter"}, {1, "Letter.Transverse"}, {1, "Note"}, {1, "na_letter_8.5x11in"},
    {2, "LetterSmall"},
    {3, "Tabloid"},
    {4, "Ledger"}, {4, "na_ledger_11x17in"},
    {5, "Legal"}, {5, "na_legal_8.5x14in"},
    {8, "A3"}, {8, "A3.Transverse"}, {8, "iso_a3_297x420mm"},
    {9, "A4"}, {9, "A4.Transverse"},
    {10, "A4Small"}, {10, "iso_a4_210x297mm"},
    {11, "A5"}, {11, "A5.Transverse"}, {11, "iso_a5_148x210mm"},
    {12, "JISB4"}, {12, "B4"}, {12, "jis_b4_257x364mm"},
    {13, "JISB5"}, {13, "B5"}, {13, "B5.Transverse"}, {13, "jis_b5_182x257mm"},
    {27, "DL"}, {27, "EnvDL"}, {27, "EnvPRC5"}, {27, "iso_dl_110x220mm"},
    {28, "C5"}, {28, "EnvC5"}, {28, "iso_c5_162x229mm"},
    {30, "C4"}, {30, "EnvC4"}, {30, "EnvPRC9"}, {30, "iso_c4_229x324mm"},
    {31, "C6"}, {31, "EnvC6"}, {31, "iso_c6_114x162mm"},
    {42, "ISOB4"}, {42, "EnvISOB4"}, {42, "iso_b4_250x353mm"},
  };

}

namespace cups {

  const char* const library = "cups[2]";

  PrintFailed::PrintFailed(const char* format, ...) : Exception(nullptr, "") {
    va_list ap;
    va_start(ap, format);
    vformatMessage(format, ap);
    va_end(ap);
  }

  bool isAvailable() {
    try {
      cupsServerFn().get()();
      return true;
    } catch (plat::DynamicFnLoadFailed&) {
      return false;
    }
  }

  void installPasswordCallback() {
    static bool installed = false;
    if (installed) return;
    // Set before the call, so if the function is missing only the first caller gets the exception.
    installed = true;
    cupsSetPasswordCBFn().get()(emptyPassword);
  }

  Dests::Dests() : num(0), dests(nullptr) { num = cupsGetDestsFn().get()(&dests); }

  Dests::~Dests() {
    if (dests) cupsFreeDestsFn().get()(num, dests);
  }

  const Dest* Dests::find(const char* name) const {
    // A null instance asks for the plain destination, not one of its named instances.
    return cupsGetDestFn().get()(name, nullptr, num, dests);
  }

  const Dest* Dests::defaultDest() const {
    if (const Dest* d = find(nullptr)) return d;
    return num > 0 ? &dests[0] : nullptr;
  }

  const char* Dests::defaultName() const {
    const Dest* d = defaultDest();
    return d ? d->name : nullptr;
  }

  const char* Dests::option(const Dest* dest, const char* name) {
    return cupsGetOptionFn().get()(name, dest->numOptions, dest->options);
  }

  PpdFile::PpdFile(const char* destName) : ppdPath(nullptr), ppd(nullptr) {
    // The path lies in a buffer of the library that the next cupsGetPPD call overwrites, so two
    // PpdFile objects must not be alive together on one thread.
    ppdPath = cupsGetPPDFn().get()(destName);
    if (!ppdPath) throw PrintFailed("Failed to get PPD file for printer '%s'", destName);
    ppd = ppdOpenFileFn().get()(ppdPath);
    if (!ppd) {
      PrintFailed e("Failed to open PPD file '%s' for printer '%s'", ppdPath, destName);
      // A constructor that throws gets no destructor call, so the temporary copy is removed by
      // hand.
      unlink(ppdPath);
      throw e;
    }
  }

  PpdFile::~PpdFile() {
    if (ppd) ppdCloseFn().get()(ppd);
    if (ppdPath) unlink(ppdPath);
  }

  float PpdFile::pageWidth(const char* media) { return ppdPageWidthFn().get()(ppd, media); }

  float PpdFile::pageLength(const char* media) { return ppdPageLengthFn().get()(ppd, media); }

  int paperCodeForMedia(const char* media) {
    if (!media) return -1;
    for (const MediaName& m : mediaNames)
      if (strcasecmp(m.name, media) == 0) return m.code;
    return -1;
  }

  void printPS(const char* dest, const char* path, const char* title, bool fit) {
    Dests dests;
    // d points into dests, which therefore has to live until the file is submitted.
    const Dest* d = dest ? dests.find(dest) : nullptr;
    if (!d) {
      vlog.error("printPS: unknown printer '%s'", dest ? dest : "");
      throw PrintFailed("Failed to print '%s' to unknown printer '%s'", title ? title : "",
                        dest ? dest : "");
    }
    OptionList options;
    // The destination's own options go in first, so the settings below replace any of the same
    // name.
    for (int i = 0; i < d->numOptions; i++) options.add(d->options[i].name, d->options[i].value);
    options.add("document-format", "application/postscript");
    if (fit) options.add("fitplot", "true");
    // The result is the job id, and 0 means that CUPS did not take the file.
    if (cupsPrintFileFn().get()(dest, path, title ? title : "", options.count, options.options) == 0)
      throw PrintFailed("Failed to print '%s' to printer '%s': %s", title ? title : "", dest,
                        lastErrorText());
  }

}
