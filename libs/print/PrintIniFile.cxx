/*
 * Fills the fields of a print job's settings from INI text, entirely within the constructor. The
 * parser calls back into the object: newSection remembers the section name, and parameter uses
 * that name to decide which field or list a value belongs to. Keys that no known section claims
 * are dropped without an error, so a file with extra entries still loads.
 */
#include "libs/print/PrintIniFile.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/FileInStream.h"

#include <cstdlib>
#include <cstring>

namespace {

  plat::LogWriter vlog("PrintIniFile");

  bool is(const plat::String& s, const char* text) { return s.get() && strcmp(s.get(), text) == 0; }

  // A field that is still null is assigned whatever the value; otherwise equal text is left alone.
  void store(plat::String& field, const char* value) {
    if (!field.get() || strcmp(field.get(), value) != 0) field = plat::String(value);
  }

  // "File" followed by a whole signed decimal number.
  bool isFileKey(const char* name) {
    if (strncmp(name, "File", 4) != 0) return false;
    const char* p = name + 4;
    if (*p == '+' || *p == '-') p++;
    // Rejects both a bare "File" and a sign with no digits: "File1" and "File-2" pass, "File+" and
    // "File1a" do not.
    if (!*p) return false;
    for (; *p; p++)
      if (*p < '0' || *p > '9') return false;
    return true;
  }

  // Text that does not start with a number gives 0, and anything after the digits is ignored, so
  // "2x" gives 2.
  int number(const char* value) { return static_cast<int>(strtol(value, nullptr, 10)); }

}

namespace print {

  PrintIniFile::PrintIniFile(const char* path) {
    vlog.debug("create object - filename= %s", path);
    // The members already hold their defaults here, so the callbacks made during parse find valid
    // fields. The local stream hides the helper is() in this body.
    rdr::FileInStream is(path);
    IniParser::parse(&is, this);
  }

  void PrintIniFile::newSection(const char* name) {
    vlog.verbose("newSection - section= %s", name);
    section = plat::String(name);
  }

  void PrintIniFile::parameter(const char* name, const char* value) {
    // Before the first section header the section is null, which matches no name, so such
    // parameters are ignored.
    if (is(section, "Device")) {
      if (strcmp(name, "DeviceName") == 0) store(deviceName, value);
    } else if (is(section, "ZorPrinterInfo")) {
      if (strcmp(name, "RealPrinterName") == 0) store(realPrinterName, value);
    } else if (is(section, "Document")) {
      // Pairs each key with a pointer to its int member, so a further numeric setting takes one
      // more row.
      struct Field {
        const char* key;
        int PrintIniFile::*field;
      };
      static const Field fields[] = {
        {"Orientation", &PrintIniFile::orientation},
        {"HorizontalResolution", &PrintIniFile::horizontalResolution},
        {"VerticalResolution", &PrintIniFile::verticalResolution},
        {"PaperWidth", &PrintIniFile::paperWidth},
        {"PaperLength", &PrintIniFile::paperLength},
        {"PaperSize", &PrintIniFile::paperSize},
      };
      if (strcmp(name, "Name") == 0) {
        store(documentName, value);
      } else if (strcmp(name, "Copies") == 0) {
        copies = number(value);
        vlog.debug("ini document copies number (%d)", copies);
      } else if (strcmp(name, "Collate") == 0) {
        collate = number(value);
        // Tells an explicit 0 apart from a setting that was not given, as collate is 0 in both
        // cases.
        collateSet = true;
        vlog.debug("ini document collate (%d)", collate);
      } else {
        for (const Field& f : fields)
          if (strcmp(name, f.key) == 0) this->*f.field = number(value);
      }
    } else {
      // Entries keep the order they arrive in. The number in the key is checked but not used, so
      // "File2" before "File1" stays first and a repeated key adds a second entry.
      std::vector<plat::String>* files = is(section, "PS")      ? &psFiles
                                         : is(section, "Spool") ? &spoolFiles
                                         : is(section, "ZRLE")  ? &zrleFiles
                                                                : nullptr;
      if (files && isFileKey(name)) files->emplace_back(value);
    }
  }

}
