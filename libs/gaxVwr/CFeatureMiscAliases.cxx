/*
 * Maps old option names to current parameters in two ways. A plain alias stands for one target
 * under another name, while a converting alias reads its value as a boolean and writes a fixed
 * text to each target in its table. The alias objects are static and registerParameters passes
 * their addresses to the options, so they hold no state of a particular command line.
 */
#include "libs/gaxVwr/CFeatureMiscAliases.h"

#include "lib1/plat/Configuration.h"
#include "libs/vwr/CConnOptions.h"

#include <cstddef>
#include <utility>

namespace gaxVwr {

  namespace {

    // One target of a converting alias with its texts for true and false.
    struct Setting {
      const char* target;
      const char* whenTrue;
      const char* whenFalse;
    };

    // An old boolean option that stands for fixed values of its targets;
    // a value that is not a boolean word is refused.
    class ConvertingAlias : public plat::ParameterAlias {
    public:
      // N comes from the array, so count cannot drift from the table. The first target goes to the
      // base class and the rest through addTarget, so a table needs at least one row; only its
      // pointer is kept, so it must live as long as the alias.
      template <size_t N>
      explicit ConvertingAlias(const Setting (&table)[N])
        : plat::ParameterAlias(table[0].target), settings(table), count(N) {
        for (size_t i = 1; i < N; i++) addTarget(table[i].target);
      }
      // The word is parsed before out is touched, so a refused value leaves out as it was. With
      // "8bit" true, FullColor becomes "0" and ColorLevel "pal8"; with false, "1" and "full".
      bool expand(const char*, const char* value, plat::AliasValues& out) override {
        bool on;
        if (!plat::parseBool(value, &on)) return false;
        for (size_t i = 0; i < count; i++)
          out[plat::String(settings[i].target)] =
            plat::String(on ? settings[i].whenTrue : settings[i].whenFalse);
        return true;
      }
    private:
      const Setting* settings;
      size_t count;
    };

    const Setting proto3Settings[] = {{"ProtocolVersion", "3.3", ""}};
    const Setting eightBitSettings[] = {{"FullColor", "0", "1"}, {"ColorLevel", "pal8", "full"}};
    // The texts are inverted: true writes "0" to all six targets. False writes "1" to them and so
    // is a setting of its own, not the absence of the option.
    const Setting viewOnlySettings[] = {
      {"SendPointerEvents", "0", "1"}, {"SendKeyEvents", "0", "1"}, {"ClientCutText", "0", "1"},
      {"ServerCutText", "0", "1"},     {"ShareFiles", "0", "1"},    {"EnableChat", "0", "1"}};
    const Setting disableClipboardSettings[] = {{"ClientCutText", "0", "1"},
                                                {"ServerCutText", "0", "1"}};

    class Proto3Alias : public ConvertingAlias {
    public:
      Proto3Alias() : ConvertingAlias(proto3Settings) {}
    };

    class EightBitAlias : public ConvertingAlias {
    public:
      EightBitAlias() : ConvertingAlias(eightBitSettings) {}
    };

    class ViewOnlyAlias : public ConvertingAlias {
    public:
      ViewOnlyAlias() : ConvertingAlias(viewOnlySettings) {}
    };

    class DisableClipboardAlias : public ConvertingAlias {
    public:
      DisableClipboardAlias() : ConvertingAlias(disableClipboardSettings) {}
    };

    plat::ParameterAlias fullColour("FullColor");
    plat::ParameterAlias colourLevel("ColorLevel");
    plat::ParameterAlias clientCutText("ClientCutText");
    plat::ParameterAlias serverCutText("ServerCutText");
    plat::ParameterAlias passwordFile("PasswordFile");
    plat::ParameterAlias autoSelect("AutoSelect");
    plat::ParameterAlias preferredEncoding("PreferredEncoding");
    plat::ParameterAlias sendPointerEvents("SendPointerEvents");
    Proto3Alias proto3;
    EightBitAlias eightBit;
    ViewOnlyAlias viewOnly;
    DisableClipboardAlias disableClipboard;

  }

  CFeatureMiscAliases::CFeatureMiscAliases(vwr::CFeatureMgr* manager)
    : vwr::CFeature("MiscAliases", manager) {}

  void CFeatureMiscAliases::registerParameters(vwr::CConnOptions& options) {
    // Several names may share one alias object: the three level names all reach ColorLevel through
    // colourLevel. Another old name for a target that has an alias needs just a row here.
    const std::pair<const char*, plat::ParameterAlias*> aliases[] = {
      {"FullColour", &fullColour},
      {"ColourLevel", &colourLevel},
      {"LowColourLevel", &colourLevel},
      {"LowColorLevel", &colourLevel},
      {"SendClipboard", &clientCutText},
      {"SendCutText", &clientCutText},
      {"AcceptClipboard", &serverCutText},
      {"AcceptCutText", &serverCutText},
      {"passwd", &passwordFile},
      {"Protocol3.3", &proto3},
      {"AutoDetect", &autoSelect},
      {"Preferred_Encoding", &preferredEncoding},
      {"8bit", &eightBit},
      {"SendPtrEvents", &sendPointerEvents},
      {"ViewOnly", &viewOnly},
      {"DisableClipboard", &disableClipboard},
    };
    for (const auto& a : aliases) options.addAlias(a.first, a.second);
  }

}
