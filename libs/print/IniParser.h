#ifndef LIBS_PRINT_INIPARSER_H
#define LIBS_PRINT_INIPARSER_H

namespace rdr { class InStream; }

namespace print {

  // Reads "[Section]" and "Name=Value" lines to the end of the stream;
  // empty lines and lines beginning with ';' are skipped. Blanks belong to
  // names and values. Throws "bad Section" or "bad Name/Value pair".
  class IniParser {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      virtual void newSection(const char* /*name*/) {}
      virtual void parameter(const char* name, const char* value) = 0;
    };

    static void parse(rdr::InStream* is, Callback* callback);
  };

}

#endif
