#include "libs/vwr/CConnOptions.h"

#include "lib1/os/UserInfo.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Hex.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Utf8.h"
#include "lib2/crypto/standalone/PasswordObfuscation.h"
#include "libs/rfb/Encodings.h"
#include "libs/vwr/Messages.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

namespace vwr {

  static plat::LogWriter vlog("CConnOptions");
  static MessageCatalogue catalogue;

  // Indexed by EncryptionMode, so the order must follow the enum: entry 3 belongs to
  // encryptionPreferOn. encryptionTipKeys and encryptionNames keep the same order.
  const char* const encryptionLabelKeys[5] = {
    "vwr_enc_server_choose", "vwr_enc_always_maximum", "vwr_enc_always_on",
    "vwr_enc_prefer_on", "vwr_enc_prefer_off",
  };
  const char* const encryptionTipKeys[5] = {
    "vwr_enc_server_choose_tip", "vwr_enc_always_maximum_tip", "vwr_enc_always_on_tip",
    "vwr_enc_prefer_on_tip", "vwr_enc_prefer_off_tip",
  };

  namespace {

    const char* const protocolVersions[] = {"", "3.3", "3.7", "3.8", "4.0", "4.1", "5.0", nullptr};
    const char* const encryptionNames[] = {"Server", "AlwaysMaximum", "AlwaysOn", "PreferOn",
                                           "PreferOff", nullptr};
    const char* const encodingNames[] = {"JPEG", "Zlib", "ZRLE", "TRLE", "Hextile", "Raw", "JRLE",
                                         nullptr};
    // By the digit shorthand and by quality level.
    const char* const colorLevels[] = {"rgb111", "rgb222", "pal8", "full"};
    struct Quality {
      const char* colorLevel;
      const char* encoding;
    };
    // Indexed by quality level. Levels 3 to 5 share the colour level and differ only in encoding,
    // so a change here needs a matching change in getQualityLevel.
    const Quality qualityLevels[6] = {
      {"rgb111", "ZRLE"}, {"rgb222", "ZRLE"}, {"pal8", "ZRLE"},
      {"full", "JRLE"},   {"full", "ZRLE"},   {"full", "TRLE"},
    };

    plat::TextKey key(const char* k) { return plat::TextKey(k); }

    // The static_cast checks nothing itself, so the test passed in must be the one that belongs to
    // P. A null p or a failed test goes to fatalError first.
    template <class P> P* typed(plat::ConfigParameter* p, bool (plat::ConfigParameter::*is)() const) {
      if (!p || !(p->*is)()) plat::fatalError(plat::AssertionFail("p", __FILE__, __LINE__));
      return static_cast<P*>(p);
    }

    void wipeAndClear(plat::MBuf<unsigned char>& buffer) {
      buffer.setWipe(true);
      buffer.clear();
    }

    // Hex text into buffer; text that is not whole hex bytes leaves it empty.
    void fromHex(plat::MBuf<unsigned char>& buffer, const char* text) {
      // The old bytes go first, so a failed parse cannot leave the previous secret in place. The
      // text "0a1b" gives the two bytes 0x0a and 0x1b.
      wipeAndClear(buffer);
      if (!plat::hexToBin(text ? text : "", buffer)) wipeAndClear(buffer);
      buffer.setWipe(true);
    }

  }

  CConnOptions::CConnOptions(plat::Configuration* child)
    : plat::Configuration("Connection", "vwr_configuration_connection_params"),
      useLocalCursor("UseLocalCursor", key("vwr_desc_uselocalcursor"), true, false, this),
      dotWhenNoCursor("DotWhenNoCursor", key("vwr_desc_dotwhennocursor"), true, false, this),
      fullScreen("FullScreen", key("vwr_desc_fullscreen"), false, false, this),
      relativePtr("RelativePtr", key("vwr_desc_relativeptr"), false, false, this),
      fullColor("FullColor", key("vwr_desc_fullcolor"), false, false, this),
      colorLevel("ColorLevel", key("vwr_desc_colorlevel"), "pal8", false, this),
      autoSelect("AutoSelect", key("vwr_desc_autoselect"), true, false, this),
      shared("Shared", key("vwr_desc_shared"), true, false, this),
      sendPointerEvents("SendPointerEvents", key("vwr_desc_sendptrevents"), true, false, this),
      sendKeyEvents("SendKeyEvents", key("vwr_desc_sendkeyevents"), true, false, this),
      clientCutText("ClientCutText", key("vwr_desc_clientcuttext"), true, false, this),
      serverCutText("ServerCutText", key("vwr_desc_servercuttext"), true, false, this),
      pointerEventInterval("PointerEventInterval", key("vwr_desc_pointereventinterval"), 0, false,
                           this, 0, 2147483647),
      pointerCornerSnapThreshold("PointerCornerSnapThreshold",
                                 key("vwr_desc_pointercornersnapthreshold"), 30, false, this, 0,
                                 200),
      emulate3("Emulate3", key("vwr_desc_emulate3"), false, false, this),
      protocolVersion("ProtocolVersion", key("vwr_desc_protocolversion"), "", protocolVersions,
                      false, this),
      acceptBell("AcceptBell", key("vwr_desc_acceptbell"), true, false, this),
      scaling("Scaling", key("vwr_desc_scaling"), "None", false, this),
      userName("UserName", key("vwr_desc_username"), "", false, this),
      encryption("Encryption", key("vwr_desc_encryption"), "Server", encryptionNames, false, this),
      securityNotificationTimeout("SecurityNotificationTimeout",
                                  key("vwr_desc_securitynotificationtimeout"), 2500, false, this,
                                  -2147483647 - 1, 2147483647),
      preferredEncoding("PreferredEncoding", key("vwr_desc_preferredencoding"), "ZRLE",
                        encodingNames, false, this),
      autoReconnect("AutoReconnect", key("vwr_desc_autoreconnect"), true, false, this),
      verifyId("VerifyId", key("vwr_desc_verifyid"), 2, false, this, 0, 2),
      idHash("IdHash", key("vwr_desc_idhash"), 0, nullptr, this, true),
      warnUnencrypted("WarnUnencrypted", key("vwr_desc_warnunencrypted"), true, false, this),
      sendPrimary("SendPrimary", key("vwr_desc_sendprimary"), true, false, this),
      password(0, true), identity(0, true) {
    if (child) addChild(child, true);
    colorLevel.addCallback(this);
    try {
      // The effective user's name goes in at DefaultPriority, not at the PreferencePriority that
      // setOption uses. If the lookup throws, userName keeps its initial value and construction
      // goes on.
      userName.setParam(os::UserInfo::nameOf(geteuid(), "<unknown>").get(), plat::DefaultPriority);
    } catch (plat::Exception& e) {
      vlog.debug("no user name: %s", e.message);
    }
  }

  CConnOptions::~CConnOptions() {}

  // Takes ownership of p and hands it back for the caller to use but not delete. adoptedParameters
  // is a member, so these parameters are destroyed before the Configuration base they were created
  // with.
  template <class P> P* CConnOptions::adopt(P* p) {
    adoptedParameters.emplace_back(p);
    return p;
  }

  plat::BoolParameter* CConnOptions::getBoolParameter(const char* name) const {
    return typed<plat::BoolParameter>(find(name), &plat::ConfigParameter::isBool);
  }

  plat::IntParameter* CConnOptions::getIntParameter(const char* name) const {
    return typed<plat::IntParameter>(find(name), &plat::ConfigParameter::isInt);
  }

  plat::StringParameter* CConnOptions::getStringParameter(const char* name) const {
    return typed<plat::StringParameter>(find(name), &plat::ConfigParameter::isString);
  }

  plat::EnumParameter* CConnOptions::getEnumParameter(const char* name) const {
    return typed<plat::EnumParameter>(find(name), &plat::ConfigParameter::isEnum);
  }

  // Turns a one-digit colorLevel into its name: "2" gives index 2, so the parameter becomes pal8.
  // The priority is passed on, so the name ranks as the digit did. The names are longer than one
  // character, so a further callback for the new value returns at the length test.
  void CConnOptions::parameterChanged(plat::ConfigParameter* parameter, int priority) {
    if (parameter != &colorLevel) return;
    const char* value = colorLevel.getValueText();
    if (!value || strlen(value) != 1 || value[0] < '0' || value[0] > '3') return;
    colorLevel.setParam(colorLevels[value[0] - '0'], priority);
  }

  // Only names that set does not accept reach the branches below. Host, Password and Identity
  // match in any letter case, while extraOptions compares keys exactly, so Foo and foo become two
  // entries.
  void CConnOptions::setOption(const char* name, const char* value) {
    if (set(name, value, plat::PreferencePriority)) return;
    if (strcasecmp(name, "Host") == 0) {
      if (value && !plat::isValidUtf8(value)) throw plat::BadUtf8("Invalid UTF-8 encoding for Host");
      // Two nulls or two equal texts count as the same; host then keeps its buffer, and pointers
      // from host.get() stay valid.
      bool same = (!value && !host.get()) || (value && host.get() && strcmp(value, host.get()) == 0);
      if (!same) host = plat::strDup(value);
    } else if (strcasecmp(name, "Password") == 0) {
      fromHex(password, value);
    } else if (strcasecmp(name, "Identity") == 0) {
      fromHex(identity, value);
    } else {
      extraOptions[name] = value ? value : "";
    }
  }

  void CConnOptions::setPassword(const char* plain) {
    wipeAndClear(password);
    if (plain && *plain) crypto::obfuscatePassword(password, plain);
    password.setWipe(true);
  }

  // ProxyPassword is not among the parameters the constructor makes, so it must have been added or
  // be found through the child before this is called. Reading it while absent is fatal.
  plat::String CConnOptions::getProxyPassword() const {
    plat::ConfigParameter* p = find("ProxyPassword");
    if (!p) plat::fatalError(plat::AssertionFail("proxyPassword", __FILE__, __LINE__));
    return secretText(p);
  }

  void CConnOptions::setProxyPassword(const char* plain) {
    plat::ConfigParameter* p = find("ProxyPassword");
    // Clearing a parameter that does not exist does nothing, which lets clearConnectionDetails run
    // without a ProxyPassword. Storing real text in that state is fatal.
    if (!p && (!plain || !*plain)) return;
    if (!p) plat::fatalError(plat::AssertionFail("proxyPassword", __FILE__, __LINE__));
    setSecretText(p, plain, plat::PreferencePriority);
  }

  plat::String CConnOptions::secretText(plat::ConfigParameter* p) {
    plat::String text = p->getValueStr();
    plat::MBuf<unsigned char> stored(0, true);
    bool decoded = text.get() && *text.get() && plat::hexToBin(text.get(), stored);
    // Wiped straight after decoding, ahead of both returns, so that neither leaves the hex copy
    // behind.
    plat::wipeAndReplace(text, plat::String());
    if (!decoded || stored.length() == 0) return plat::String();
    return crypto::deobfuscatePassword(stored);
  }

  void CConnOptions::setSecretText(plat::ConfigParameter* p, const char* plain, int priority) {
    if (!plain || !*plain) {
      p->resetToDefault();
      return;
    }
    plat::MBuf<unsigned char> stored(0, true);
    crypto::obfuscatePassword(stored, plain);
    plat::String hex = plat::binToHex(stored.length(), stored.data());
    p->setParam(hex.get(), priority);
    // The hex text can be turned back into the password, so the local copy is wiped once setParam
    // has used it.
    plat::wipeAndReplace(hex, plat::String());
  }

  int CConnOptions::getPreferredEncoding() const {
    return rfb::encodingNum(preferredEncoding.getValueName());
  }

  // Gives 0 to 2 from the colour name alone, whatever the encoding, and 3 to 5 from the encoding.
  // With fullColor off, rgb222 gives 1; with it on, the name is skipped and ZRLE gives 4.
  // Encodings outside the quality table, such as Hextile, also give 5.
  int CConnOptions::getQualityLevel() const {
    if (!fullColor) {
      for (int level = 0; level < 3; level++)
        if (strcasecmp(colorLevel.getValueText(), colorLevels[level]) == 0) return level;
    }
    int encoding = getPreferredEncoding();
    if (encoding == rfb::encodingNum("ZRLE")) return 4;
    if (encoding == rfb::encodingNum("JRLE")) return 3;
    return 5;
  }

  void CConnOptions::setQualityLevel(int level, int priority) {
    PLAT_ASSERT(level >= 0 && level <= 5);
    colorLevel.setParam(qualityLevels[level].colorLevel, priority);
    preferredEncoding.setParam(qualityLevels[level].encoding, priority);
    // While fullColor is on, getQualityLevel ignores the colour name, so level 1 would read back
    // as 4.
    fullColor.setValue(false, priority);
  }

  // Parameters other than ProxyPassword, userName included, stay as they are, and so does
  // extraOptions.
  void CConnOptions::clearConnectionDetails() {
    host = plat::String();
    wipeAndClear(password);
    wipeAndClear(identity);
    setProxyPassword(nullptr);
  }

  CConnOptions& CConnOptions::operator=(const CConnOptions& other) {
    if (&other == this) return *this;
    copyValues(other, false);
    for (const auto& alias : other.getAliases())
      if (getAliases().find(alias.first) == getAliases().end())
        addAlias(alias.first.get(), alias.second);
    // Parameters that the other object has and this one lacks are cloned for this configuration
    // and owned through adopt. Names differing only in letter case count as the same.
    for (plat::ConfigParameter* p = other.head(); p; p = p->getNext()) {
      bool mine = false;
      for (plat::ConfigParameter* q = head(); q && !mine; q = q->getNext())
        mine = strcasecmp(q->getName(), p->getName()) == 0;
      if (!mine) adopt(p->clone(this));
    }
    // Turned on before the assignment, so that it already applies to the old bytes being replaced.
    password.setWipe(true);
    password = other.password;
    host = plat::strDup(other.host.get());
    identity = other.identity;
    extraOptions = other.extraOptions;
    return *this;
  }

  // The returned pointer belongs to this object and ends with it. Any nonzero flags value reaches
  // the parameter as true; the other add methods work the same way.
  plat::BoolParameter* CConnOptions::addBoolParameter(const char* name, const char* descKey,
                                                      bool def, int flags) {
    return adopt(new plat::BoolParameter(name, key(descKey), def, flags != 0, this));
  }

  plat::IntParameter* CConnOptions::addIntParameter(const char* name, const char* descKey, int def,
                                                    int flags, int minimum, int maximum) {
    return adopt(new plat::IntParameter(name, key(descKey), def, flags != 0, this, minimum, maximum));
  }

  plat::StringParameter* CConnOptions::addStringParameter(const char* name, const char* descKey,
                                                          const char* def, int flags, bool secret) {
    return adopt(new plat::StringParameter(name, key(descKey), def, flags != 0, this, secret));
  }

  plat::EnumParameter* CConnOptions::addEnumParameter(const char* name, const char* descKey,
                                                      const char* def, const char* const* names,
                                                      int flags) {
    return adopt(new plat::EnumParameter(name, key(descKey), def, names, flags != 0, this));
  }

}
