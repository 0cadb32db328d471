#include "libs/cmisc/OptionsConnection.h"

#include "lib1/io/EndpointUri.h"
#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"
#include "lib1/plat/Utf8.h"
#include "lib2/http/ProxySettings.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuMessageBox.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"
#include "libs/cmisc/OptionsMessages.h"
#include "libs/vwr/CConnOptions.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cmisc {

  namespace {

    const OptionsMessageCatalogue texts;

    const char* tr(const char* key) { return LOC_TRANSLATE(key); }

    const char* const environment = "_env_";
    const char* const proxyTypes[] = {"httpconnect", "socks"};
    const int maxProxyText = 65536;


    int choiceOf(http::ProxyKind kind) { return kind == http::ProxyKind::Socks5 ? 1 : 0; }

    // The pages lock what they write themselves below the preference level.
    bool isPolicy(plat::ConfigParameter* p) { return p->isLockedByPolicy(); }

    std::string text(mui::MuEdit* edit) {
      plat::String t = edit->getText();
      return t.get() ? t.get() : "";
    }

    // A proxy address holding a password is shown and written without its
    // user information, which goes into the fields of its own.
    struct Proxy {
      explicit Proxy(plat::String value) : whole(std::move(value)) {
        carried = http::splitProxyCredentials(whole, address, user, password);
      }
      ~Proxy() {
        plat::wipeAndReplace(whole, plat::String());
        plat::wipeAndReplace(password, plat::String());
      }
      const char* server() const {
        if (carried) return address;
        return whole.get() ? whole.get() : "";
      }

      plat::String whole, address, user, password;
      bool carried = false;
    };

  }

  OptionsConnection::OptionsConnection(mui::MuConfigDialog* dialog, vwr::CConnOptions* options_)
    : MuConfigSection(dialog, nullptr, "connection", tr("cmisc_optionsconnection_title"), 50),
      options(options_) {
    if (options->find("SingleSignOn")) addCheck("SingleSignOn", tr("cmisc_optionsconnection_use_sso"));
    if (!options->find("ProxyServer")) return;
    mui::MuLayout* box = mui::addTitledFrame(layout, "proxies", tr("cmisc_optionsconnection_proxy"));
    disable = mui::addKeyedRadio(box, "disable", "cmisc_optionsconnection_proxy_disable", nullptr);
    system = mui::addKeyedRadio(box, "system", "cmisc_optionsconnection_proxy_environment", disable);
    manual = mui::addKeyedRadio(box, "manual", "cmisc_optionsconnection_proxy_manual", disable);
    auto* custom = mui::MuLayout::create(box, "custom", mui::MuLayout::Horizontal);
    mui::addIndent(custom, "spacer");
    auto* v = mui::MuLayout::create(custom, "v", mui::MuLayout::Vertical);
    custom->setChildPolicy(v, mui::MuLayout::Stretch, 1);
    server = mui::MuEdit::create(v, "server", tr("cmisc_optionsconnection_proxy_server"));
    server->setTooltip(tr("cmisc_optionsconnection_proxy_server_tip"));
    server->setPlaceholder("proxyserver:port");
    type = mui::MuChoice::create(v, "type", tr("cmisc_optionsconnection_proxy_type"));
    type->setTooltip(tr("cmisc_optionsconnection_proxy_type_tip"));
    type->setItem(0, tr("cmisc_optionsconnection_proxy_type_http"));
    type->setItem(1, tr("cmisc_optionsconnection_proxy_type_socks"));
    userName = mui::MuEdit::create(v, "username", tr("cmisc_optionsconnection_proxy_username"));
    userName->setTooltip(tr("cmisc_optionsconnection_proxy_username_tip"));
    password = mui::MuEdit::create(v, "password", tr("cmisc_optionsconnection_proxy_password"),
                                   mui::MuEdit::Password);
    password->setTooltip(tr("cmisc_optionsconnection_proxy_password_tip"));
    // An edit holds 256 bytes: an address pasted with a longer password in
    // it would be cut inside the password, its tail left in the server field
    // and written out in the clear, and a long stored password shortened.
    for (mui::MuEdit* e : {server, userName, password}) e->setMaxLength(maxProxyText);
    mui::MuElement* labelled[] = {server, type, userName, password};
    int width = 0;
    for (mui::MuElement* e : labelled) width = std::max(width, e->labelWidth());
    for (mui::MuElement* e : labelled) e->setLabelWidth(width + mui::Mui::metrics().labelGap);
  }

  void OptionsConnection::refresh() {
    MuConfigSection::refresh();
    if (!disable) return;
    plat::ConfigParameter* proxyServer = options->get("ProxyServer");
    plat::ConfigParameter* proxyType = options->get("ProxyType");
    plat::ConfigParameter* proxyUser = options->get("ProxyUserName");
    plat::ConfigParameter* proxyPassword = options->get("ProxyPassword");
    Proxy proxy(proxyServer->getValueStr());
    const char* serverText = proxy.server();
    forgetMovedUserInfo();
    for (mui::MuCheck* r : {disable, system, manual}) {
      r->setChecked(false);
      r->setLocked(isPolicy(proxyServer));
    }
    if (!*serverText)
      disable->setChecked(true);
    else if (strcmp(serverText, environment) == 0)
      system->setChecked(true);
    else
      manual->setChecked(true);
    http::ProxyKind kind = http::proxyKindOfText(serverText);
    type->setSelected(kind != http::ProxyKind::Unknown ? choiceOf(kind) : std::max(proxyType->getInt() - 1, 0));
    // A locked address with a scheme fixes the type: choosing another would
    // rewrite the field's text only, never the locked value used.
    type->setLocked(isPolicy(proxyType) || (isPolicy(proxyServer) && kind != http::ProxyKind::Unknown));
    server->setText(serverText);
    server->setLocked(isPolicy(proxyServer));
    fieldsFromServer = proxy.carried;
    userFromServer = false;
    userName->setText(proxy.carried ? proxy.user : proxyUser->getValueStr());
    userName->setLocked(isPolicy(proxyUser));
    plat::String plain = proxy.carried ? proxy.password : options->getProxyPassword();
    password->setText(plain.get() ? plain.get() : "");
    plat::wipeAndReplace(plain, plat::String());
    password->setLocked(isPolicy(proxyPassword));
    enableManual();
  }

  int OptionsConnection::choice() const { return type->getSelected() == 1 ? 1 : 0; }

  void OptionsConnection::enableManual() {
    bool on = manual->isChecked();
    for (mui::MuElement* e : {static_cast<mui::MuElement*>(server), static_cast<mui::MuElement*>(type),
                              static_cast<mui::MuElement*>(userName),
                              static_cast<mui::MuElement*>(password)})
      e->setEnabled(on);
  }

  bool OptionsConnection::isProxyControl(mui::MuElement* e) const {
    return e == disable || e == system || e == manual || e == server || e == type ||
           e == userName || e == password;
  }

  void OptionsConnection::changed(mui::MuElement* element) {
    MuConfigSection::changed(element);
    if (!disable || !isProxyControl(element)) return;
    // The fields typed in hold the credentials now, or the server field
    // was edited otherwise than by typing on: what comes is typed afresh.
    if (element == userName || element == password || (element == server && !typingOnAfterMove()))
      forgetMovedUserInfo();
    if (element == userName || element == password) fieldsFromServer = userFromServer = false;
    if (element == server) {
      takeCredentialsFromServer();
      if (movedUserInfo.get()) {
        plat::wipeAndReplace(serverShown, server->getText());
        const char* shown = serverShown.get() ? serverShown.get() : "";
        const char* last = shown + strlen(shown);
        plat::utf8Prev(last, shown);
        typedPastSlip = typedPastSlip || last > shown + shownAtMove;
      }
      http::ProxyKind kind = http::proxyKindOfText(text(server).c_str());
      if (kind != http::ProxyKind::Unknown) type->setSelected(choiceOf(kind));
    }
    if (element == type) {
      // The address's own scheme would overrule the choice.
      http::ProxyKind chosen = choice() == 1 ? http::ProxyKind::Socks5 : http::ProxyKind::HttpConnect;
      plat::String shown = server->getText();
      http::ProxyKind written = http::proxyKindOfText(shown);
      if (written != http::ProxyKind::Unknown && written != chosen)
        server->setText(http::withProxyScheme(shown, chosen));
    }
    std::string serverText, typeText, userText, passwordText;
    if (system->isChecked()) {
      serverText = environment;
    } else if (manual->isChecked()) {
      serverText = text(server);
      typeText = proxyTypes[choice()];
      userText = text(userName);
      passwordText = text(password);
    }
    options->get("ProxyServer")->setParam(serverText.c_str(), priority);
    options->get("ProxyUserName")->setParam(userText.c_str(), priority);
    options->get("ProxyType")->setParam(typeText.c_str(), priority);
    options->setProxyPassword(passwordText.c_str());
    std::fill(passwordText.begin(), passwordText.end(), '\0');
    enableManual();
  }

  // A password typed key by key into the server field is moved out at its
  // first '@', which may be part of it: the parser's user information runs
  // to the last '@' of the whole text typed, so a later one puts back what
  // was moved before the address is taken apart again.
  void OptionsConnection::takeCredentialsFromServer() {
    plat::String shown = server->getText(), whole;
    plat::WipeOnExit wipeShown{shown}, wipeWhole{whole};
    size_t info = 0, infoLength = 0;
    if (movedUserInfo.get() && io::findUriUserInfo(shown, info, infoLength)) {
      plat::DString joined;
      joined.setWipe(true);
      joined.append(shown, static_cast<int>(info));
      joined.append(movedUserInfo);
      joined.append("@");
      joined.append(shown.get() + info);
      whole = joined.release();
    } else {
      whole = plat::strDup(shown);
    }
    Proxy typed(plat::strDup(whole));
    if (!typed.carried || !io::findUriUserInfo(whole, info, infoLength)) {
      showUserOfServer(whole);
      return;
    }
    plat::wipeAndReplace(movedUserInfo, plat::strDup(whole.get() + info, static_cast<int>(infoLength)));
    shownAtMove = strlen(typed.address);
    typedPastSlip = false;
    fieldsFromServer = true;
    userFromServer = false;
    server->setText(typed.address);
    userName->setText(typed.user);
    password->setText(typed.password);
  }

  bool OptionsConnection::typingOnAfterMove() const {
    if (!movedUserInfo.get() || !serverShown.get()) return false;
    plat::String now = server->getText();
    plat::WipeOnExit wipeNow{now};
    const char* shown = serverShown.get();
    size_t before = strlen(shown), after = now.get() ? strlen(now) : 0;
    if (after > before) {
      // One character more, of however many bytes, after what stood.
      const char* last = now.get() + after;
      plat::utf8Prev(last, now.get());
      return last == now.get() + before && strncmp(now, shown, before) == 0;
    }
    bool keptSince = after > shownAtMove || (after == shownAtMove && !typedPastSlip);
    return keptSince && after < before && strncmp(now, shown, after) == 0;
  }

  // Fields the address gave follow it: a user it names with no password
  // is the user, with none, and an address that no longer names the user
  // shown leaves them empty. What moved out into them stays until the
  // address names a user of its own.
  void OptionsConnection::showUserOfServer(const char* address) {
    if (!fieldsFromServer) return;
    plat::String user;
    if (http::proxyTextUser(address, user)) {
      userFromServer = true;
    } else if (userFromServer) {
      userFromServer = false;
      user = plat::String("");
    } else {
      return;
    }
    userName->setText(user);
    password->setText("");
  }

  void OptionsConnection::forgetMovedUserInfo() {
    plat::wipeAndReplace(movedUserInfo, plat::String());
    plat::wipeAndReplace(serverShown, plat::String());
  }

  bool OptionsConnection::validate() {
    if (!disable || !manual->isChecked()) return true;
    // What the connector will be given once the page's values are written.
    plat::String proxy = http::joinProxyText(proxyTypes[choice()], text(server).c_str());
    bool valid = false;
    try {
      http::ProxyKind kind;
      plat::String endpoint;
      http::parseManualProxy(proxy, kind, endpoint);
      valid = !text(server).empty();
    } catch (const plat::Exception&) {
    }
    if (valid) return true;
    mui::MuMessageBox box(dialog->getDialog(), tr("cmisc_optionsconnection_validate_proxyserver"),
                          mui::MuMessageBox::OkOnly | mui::MuMessageBox::Error);
    box.run();
    return false;
  }

}
