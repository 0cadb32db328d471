/*
 * Writes a connection's options as Name=Value lines and reads them back. Writing goes through a
 * formatter, so a caller can change the layout without changing which values are chosen. Reading
 * unescapes each value and then either sets the option or, for a name that a file may not set,
 * keeps the pair aside in extraOptions, from where writing puts it back. Lines and values that may
 * hold secrets are wiped after use.
 */
#include "libs/cmisc/FileOptions.h"

#include "lib1/io/Endpoint.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Hex.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/TransactedFile.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/FileInStream.h"
#include "lib1/rdr/FileOutStream.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/plat/FileConfig.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/vwr/CConnOptions.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

  plat::LogWriter vlog("FileOptions");

  cmisc::DefaultOptionsFormatter defaultFormatter;

  // Settings that reach beyond the one connection: where logs, passwords,
  // identities and keys are read or written, and the display.
  const char* const refusedNames[] = {
    "display", "PasswordFile", "passwd", "Log", "LogDir", "LogFile", "Identities",
    "RsaPrivateKeyFile",
  };

  // The comparison ignores case, so "LOGDIR" is refused just as "LogDir" is.
  bool isRefusedName(const char* name) {
    if (name[0] == '_') return true;
    for (const char* refused : refusedNames)
      if (strcasecmp(name, refused) == 0) return true;
    return false;
  }

  bool isOwnParameter(const plat::Configuration& conf, const char* name) {
    plat::Configuration::Iterator it(&conf, false);
    while (plat::ConfigParameter* p = it.next())
      if (strcasecmp(p->getName(), name) == 0) return true;
    return false;
  }

  // The alias of that name in conf or a configuration below it.
  const plat::ParameterAlias* findAlias(const plat::Configuration& conf, const char* name) {
    auto it = conf.getAliases().find(name);
    if (it != conf.getAliases().end()) return it->second;
    for (const plat::Configuration* child : conf.getChildren())
      if (const plat::ParameterAlias* a = findAlias(*child, name)) return a;
    return nullptr;
  }

  // An alias is refused as soon as one of its targets is, so a listed name cannot be reached under
  // another one. The depth limit ends aliases that point at each other: such a chain is followed
  // from depth 0 to 8 and refused at 9.
  bool refused(const vwr::CConnOptions& options, const char* name, int depth) {
    if (isRefusedName(name)) return true;
    if (depth > 8) return true;
    if (const plat::ParameterAlias* alias = findAlias(options, name)) {
      for (const plat::String& target : alias->getTargets())
        if (target.get() && refused(options, target.get(), depth + 1)) return true;
      return false;
    }
    // A parameter of a configuration below the options is process-wide.
    return options.find(name) && !isOwnParameter(options, name);
  }

  // Undoes the configuration-file escapes into out. A backslash before
  // anything else stays as it is: files written before values were escaped
  // keep their meaning.
  void unescapeValue(const char* text, plat::DString& out) {
    out.clear();
    out.reserve(strlen(text) + 1);
    // At the last character p[1] is the terminator, so a trailing backslash matches no escape and
    // is kept. The four characters a, backslash, n, b become a, line feed, b.
    for (const char* p = text; *p; p++) {
      char c = *p;
      if (c == '\\') {
        char next = p[1];
        if (next == '\\' || next == 'n' || next == 'r') {
          c = next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
          // Skipping the second character keeps an escaped backslash from starting another escape:
          // two backslashes and an n give one backslash and an n, not a line break.
          p++;
        }
      }
      out.append(&c, 1);
    }
  }

}

namespace cmisc {

  void DefaultOptionsFormatter::beginSection(const char* name, rdr::OutStream& os) {
    os.writeU8('[');
    os.writeBytes(name, strlen(name));
    os.writeBytes("]\n", 2);
  }

  void DefaultOptionsFormatter::writePair(const char* name, const char* value,
                                          rdr::OutStream& os) {
    plat::FileConfig::writeLine(os, name, value ? value : "");
  }

  void writeParameter(OptionsFormatter& formatter, const plat::ConfigParameter& parameter,
                      rdr::OutStream& os) {
    plat::String value = parameter.getValueStr();
    formatter.writePair(parameter.getName(), value.get() ? value.get() : "", os);
    // value is a second copy of the secret, so it is wiped here; a formatter must not keep the
    // pointer it was given.
    if (parameter.isSecret()) plat::wipeAndReplace(value, plat::String());
  }

  void writeOptions(rdr::OutStream& os, const vwr::CConnOptions& given, bool includePassword,
                    OptionsFormatter* formatter, bool writeAll) {
    // The caller's options are const, so the password is moved out of the proxy address in a copy.
    // Left in the address, it would be written as part of ProxyServer even without
    // includePassword.
    std::unique_ptr<vwr::CConnOptions> moved;
    if (carriesProxyPassword(given)) {
      moved.reset(new vwr::CConnOptions(nullptr));
      *moved = given;
      moveProxyCredentials(*moved);
    }
    const vwr::CConnOptions& options = moved ? *moved : given;
    OptionsFormatter& f = formatter ? *formatter : defaultFormatter;

    f.beginSection("Connection", os);
    if (options.host.get() && *options.host.get()) f.writePair("Host", options.host.get(), os);
    if (includePassword && options.password.length() > 0) {
      // The stored password is counted bytes, not text; as hex, any byte, zero included, fits on
      // one line.
      plat::String hex = plat::binToHex(options.password.length(), options.password.data());
      f.writePair("Password", hex.get(), os);
      plat::wipeAndReplace(hex, plat::String());
    }
    if (options.identity.length() > 0) {
      plat::String hex = plat::binToHex(options.identity.length(), options.identity.data());
      f.writePair("Identity", hex.get(), os);
    }
    f.endSection("Connection", os);

    f.beginSection("Options", os);
    plat::Configuration::Iterator it(&options, false);
    while (plat::ConfigParameter* p = it.next()) {
      // A parameter of priority 99 is written and one of 100 is skipped, unless writeAll is set.
      if (!writeAll && p->getPriority() > 99) continue;
      if (p->isSecret() && !includePassword) continue;
      writeParameter(f, *p, os);
    }
    // These values were unescaped when read and are escaped again by the formatter, which brings
    // back the same line.
    for (const auto& pair : options.extraOptions)
      f.writePair(pair.first.c_str(), pair.second.c_str(), os);
    f.endSection("Options", os);
    os.flush();
  }

  void saveOptionsFile(const char* path, const vwr::CConnOptions& options, bool includePassword,
                       OptionsFormatter* formatter, bool writeAll) {
    plat::TransactedFile file(path, true, true);
    {
      rdr::FileOutStream os(file.file().get(), false);
      os.setSecret();
      writeOptions(os, options, includePassword, formatter, writeAll);
    }
    // The stream is gone by now, its block having ended. When writing throws, this line is not
    // reached and the file at path stays as it was.
    file.commit();
  }

  bool refusedFromFile(const vwr::CConnOptions& options, const char* name) {
    return refused(options, name, 0);
  }

  void readOptions(rdr::InStream& is, vwr::CConnOptions& options, plat::DString* settings) {
    // Pairs kept from an earlier file must not be written into this one; other options keep their
    // values unless a line sets them.
    options.extraOptions.clear();
    long port = 0;
    // Any line may carry a password in its stored form.
    plat::DString line, value;
    line.setWipe(true);
    value.setWipe(true);
    for (;;) {
      try {
        is.readLineMax(line, 0);
      } catch (const rdr::EndOfStream&) {
        break;
      }
      is.setCheckpoint();
      const char* text = line.str();
      // Section headers are skipped like blank lines and comments, so a pair means the same in
      // whichever section it stands.
      if (text[0] == '\0' || text[0] == ';' || text[0] == '[') continue;
      // Only the first '=' separates: "Name=a=b" gives the value "a=b".
      const char* eq = strchr(text, '=');
      if (!eq) throw plat::Exception("bad Name/Value pair");
      if (settings) {
        // The raw line is kept, still escaped and before any name is singled out, so Port and
        // refused names are in it too.
        settings->append(text);
        settings->append("\n", 1);
      }
      std::string name(text, static_cast<size_t>(eq - text));
      unescapeValue(eq + 1, value);

      if (strcasecmp(name.c_str(), "Port") == 0) {
        // Text that is no number gives 0, which the range test after the loop ignores.
        port = strtol(value.str(), nullptr, 10);
      } else if (refusedFromFile(options, name.c_str())) {
        // Only the name is logged, as the value may be a secret.
        vlog.info("%s is not taken from connection files", name.c_str());
        options.extraOptions[name] = value.str();
      } else {
        options.setOption(name.c_str(), value.str());
      }
    }
    // Port may come before Host in the file, so the two are joined only after the last line. A
    // port outside 1 to 65535 leaves the host as it is.
    if (options.host.get() && *options.host.get() && port > 0 && port <= 65535)
      options.host = io::formatEndpoint(options.host.get(), static_cast<int>(port), 5900, 100);
  }

  void loadOptionsFile(const char* path, vwr::CConnOptions& options, plat::DString* settings) {
    vlog.info("Loading connection file %s", path);
    rdr::FileInStream is(path);
    is.setSecret();
    readOptions(is, options, settings);
  }

}
