#ifndef LIBS_CMISC_FILEOPTIONS_H
#define LIBS_CMISC_FILEOPTIONS_H

// Connection files: the server name, the stored password and identity in
// section "Connection", the options that differ from their defaults in
// section "Options". Values are escaped as configuration files escape them
// ("\\", "\n", "\r"), so a line break in a value can neither break the file
// nor add a pair.

namespace plat {
  class ConfigParameter;
  class DString;
}
namespace rdr {
  class InStream;
  class OutStream;
}
namespace vwr { class CConnOptions; }

namespace cmisc {

  class OptionsFormatter {
  public:
    virtual ~OptionsFormatter() {}
    virtual void beginSection(const char* /*name*/, rdr::OutStream& /*os*/) {}
    // value is the plain text; the formatter escapes it.
    virtual void writePair(const char* name, const char* value, rdr::OutStream& os) = 0;
    virtual void endSection(const char* /*name*/, rdr::OutStream& /*os*/) {}
  };

  // "[%s]" headers and "%s=%s" pairs, one a line.
  class DefaultOptionsFormatter : public OptionsFormatter {
  public:
    void beginSection(const char* name, rdr::OutStream& os) override;
    void writePair(const char* name, const char* value, rdr::OutStream& os) override;
  };

  // Parameters whose priority is at most 99 (every one with writeAll) of
  // the options' own set, then the kept extra pairs. Secret parameters and
  // the stored password are written only with includePassword; a password
  // inside the proxy's address is written as ProxyPassword is.
  void writeOptions(rdr::OutStream& os, const vwr::CConnOptions& options, bool includePassword,
                    OptionsFormatter* formatter = nullptr, bool writeAll = false);
  void writeParameter(OptionsFormatter& formatter, const plat::ConfigParameter& parameter,
                      rdr::OutStream& os);
  // Written to "<path>.tmp", private to the user, then renamed over path.
  void saveOptionsFile(const char* path, const vwr::CConnOptions& options, bool includePassword,
                       OptionsFormatter* formatter = nullptr, bool writeAll = false);

  // Throws "bad Name/Value pair" for a line without '='; what came before
  // stays set. "Port" is joined to "Host" at the end. settings, when given,
  // gets each Name/Value line taken, ended by '\n': read again, they set
  // the same.
  void readOptions(rdr::InStream& is, vwr::CConnOptions& options,
                   plat::DString* settings = nullptr);
  void loadOptionsFile(const char* path, vwr::CConnOptions& options,
                       plat::DString* settings = nullptr);

  // Names a file may not set: process-wide settings, paths the viewer
  // reads or writes, and the internal '_' parameters. Such pairs are kept
  // as extra pairs so that the file is written back unchanged.
  bool refusedFromFile(const vwr::CConnOptions& options, const char* name);

}

#endif
