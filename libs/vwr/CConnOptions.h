#ifndef LIBS_VWR_CCONNOPTIONS_H
#define LIBS_VWR_CCONNOPTIONS_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vwr {

  // The Encryption values in their fixed order.
  enum EncryptionMode {
    encryptionServer = 0,
    encryptionAlwaysMaximum = 1,
    encryptionAlwaysOn = 2,
    encryptionPreferOn = 3,
    encryptionPreferOff = 4,
  };
  extern const char* const encryptionLabelKeys[5];
  extern const char* const encryptionTipKeys[5];

  // The options of one connection: the "Connection" parameters, what
  // features add, and the connection data that is not a parameter.
  class CConnOptions : public plat::ParameterChangedCallback, public plat::Configuration {
  public:
    // child: the configuration lookups and sets fall through to (usually
    // "Global"), or null.
    explicit CConnOptions(plat::Configuration* child);
    ~CConnOptions() override;
    CConnOptions(const CConnOptions&) = delete;

    // Copies values, aliases, features' parameters and connection data.
    CConnOptions& operator=(const CConnOptions& other);

    void parameterChanged(plat::ConfigParameter* parameter, int priority) override;
    // Sets by name as connection files do: a parameter at priority 50, else
    // Host, Password or Identity, else an extra option. Throws plat::BadUtf8
    // for a Host that is not UTF-8.
    virtual void setOption(const char* name, const char* value);

    // A missing parameter or one of another type is a programming error.
    plat::BoolParameter* getBoolParameter(const char* name) const;
    plat::IntParameter* getIntParameter(const char* name) const;
    plat::StringParameter* getStringParameter(const char* name) const;
    plat::EnumParameter* getEnumParameter(const char* name) const;

    void setPassword(const char* plain);
    // The caller wipes the text; null when none is stored.
    plat::String getProxyPassword() const;
    void setProxyPassword(const char* plain);
    // A secret text parameter is stored obfuscated, in hex; empty plain
    // text resets it. The caller wipes the text returned.
    static plat::String secretText(plat::ConfigParameter* p);
    static void setSecretText(plat::ConfigParameter* p, const char* plain, int priority);
    int getPreferredEncoding() const;
    int getQualityLevel() const;
    void setQualityLevel(int level, int priority);
    void clearConnectionDetails();

    plat::BoolParameter* addBoolParameter(const char* name, const char* descKey, bool def,
                                          int flags);
    plat::IntParameter* addIntParameter(const char* name, const char* descKey, int def, int flags,
                                        int minimum, int maximum);
    // secret: a password or key, never shown or logged and wiped on release.
    plat::StringParameter* addStringParameter(const char* name, const char* descKey,
                                              const char* def, int flags, bool secret = false);
    plat::EnumParameter* addEnumParameter(const char* name, const char* descKey,
                                          const char* def, const char* const* names, int flags);

    plat::BoolParameter useLocalCursor;
    plat::BoolParameter dotWhenNoCursor;
    plat::BoolParameter fullScreen;
    plat::BoolParameter relativePtr;
    plat::BoolParameter fullColor;
    plat::StringParameter colorLevel;
    plat::BoolParameter autoSelect;
    plat::BoolParameter shared;
    plat::BoolParameter sendPointerEvents;
    plat::BoolParameter sendKeyEvents;
    plat::BoolParameter clientCutText;
    plat::BoolParameter serverCutText;
    plat::IntParameter pointerEventInterval;
    plat::IntParameter pointerCornerSnapThreshold;
    plat::BoolParameter emulate3;
    plat::EnumParameter protocolVersion;
    plat::BoolParameter acceptBell;
    plat::StringParameter scaling;
    plat::StringParameter userName;
    plat::EnumParameter encryption;
    plat::IntParameter securityNotificationTimeout;
    plat::EnumParameter preferredEncoding;
    plat::BoolParameter autoReconnect;
    plat::IntParameter verifyId;
    plat::BinaryParameter idHash;
    plat::BoolParameter warnUnencrypted;
    plat::BoolParameter sendPrimary;

    // Server name (UTF-8), or null.
    plat::String host;
    // The obfuscated stored password, never the plain text; wiped.
    plat::MBuf<unsigned char> password;
    plat::MBuf<unsigned char> identity;
    std::map<std::string, std::string> extraOptions;
    std::vector<std::unique_ptr<plat::ConfigParameter>> adoptedParameters;

  private:
    template <class P> P* adopt(P* p);
  };

}

#endif
