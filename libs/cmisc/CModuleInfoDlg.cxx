/*
 * Collects the facts of a session's connection as text and puts them in an information window.
 * menuAction() creates the window on first use and fills it anew each time from buildRows(). Rows
 * carry no labels of their own: they are matched to labelKeys by position, so the two must keep
 * the same order and number.
 */
#include "libs/cmisc/CModuleInfoDlg.h"

#include "lib1/loc/Format.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Messages.h"
#include "lib2/rfb/PixelFormat.h"
#include "libs/cmisc/Messages.h"
#include "libs/rfb/AutoSelector.h"
#include "libs/rfb/Encodings.h"
#include "libs/rfb/Security.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

#include <climits>

namespace cmisc {

  namespace {

    // Twelve labels for the twelve rows of buildRows(); adding, removing or moving one here needs
    // the same change there.
    const std::vector<const char*> labelKeys = {
      "cmisc_infodlg_label_desktop_name", "cmisc_infodlg_label_server_name",
      "cmisc_infodlg_label_size",         "cmisc_infodlg_label_pixel_format",
      "cmisc_infodlg_label_pixel_format_svr", "cmisc_infodlg_label_req_enc",
      "cmisc_infodlg_label_last_enc",     "cmisc_infodlg_label_line_speed",
      "cmisc_infodlg_label_proto_ver",    "cmisc_infodlg_label_sec",
      "cmisc_infodlg_label_conn_type",    "cmisc_infodlg_label_extensions",
    };

    plat::String formatText(const char* format, int a, int b) {
      plat::DString out;
      out.appendFormat(format, a, b);
      return out.release();
    }

    plat::String printed(const rfb::PixelFormat& pf) {
      // Starts as an empty string, so it is terminated even before print() writes to it.
      char buf[rfb::PixelFormat::printBufferSize] = "";
      pf.print(buf);
      return plat::String(buf);
    }

  }

  CModuleInfoDlg::CModuleInfoDlg(vwr::CSession* session) : CModuleCommand(session) {
    registerTranslations();
    addToolbarEntry(3, "cmisc_infodlg_tb", "info");
    addF8Entry(4, "cmisc_infodlg_f8menu");
  }

  void CModuleInfoDlg::menuAction(ui::Menu::Item*) {
    if (session->desktop) session->desktop->requestExitFullScreen();
    // The window is kept between uses, so its owner is the top-level window at the time of the
    // first one.
    if (!window) {
      void* owner = session->desktop ? session->desktop->getTopLevelWindow() : nullptr;
      window.reset(new InfoDlg(labelKeys, owner));
    }
    window->setRows(buildRows(session));
  }

  std::vector<plat::String> CModuleInfoDlg::buildRows(vwr::CSession* session) {
    std::vector<plat::String> rows;
    vwr::CConn* conn = session->conn.get();
    // Without a connection there are no rows at all, rather than twelve empty ones.
    if (!conn) return rows;
    rfb::AutoSelector* selector = conn->autoSelector.get();
    // The name may be null, which must not reach the string constructor.
    rows.emplace_back(conn->desktopName() ? conn->desktopName() : "");
    rows.emplace_back(conn->peerEndpoint());
    rows.push_back(formatText("%d x %d", conn->width(), conn->height()));
    rows.push_back(printed(conn->pixelFormat()));
    // Without a selector the rows that depend on it are still added, as empty text, to keep later
    // rows beside their labels.
    rows.push_back(selector ? printed(selector->serverFormat()) : plat::String(""));
    rows.emplace_back(selector ? rfb::encodingName(selector->currentEncoding()) : "");
    // Comes from the session, so it needs no selector.
    rows.emplace_back(rfb::encodingName(session->lastEncoding));
    if (selector) {
      int64_t kbits = selector->lineKbits();
      // The 64-bit rate is capped before narrowing: 3000000000 kbit/s is shown as 2147483647
      // instead of wrapping.
      int shown = kbits > INT_MAX ? INT_MAX : static_cast<int>(kbits);
      plat::DString speed;
      loc::format(speed, PLAT_RAW_TEXT("vwr_line_speed"),
                  {shown, selector->estimator().latencyMs()});
      rows.emplace_back(speed.str());
    } else {
      rows.emplace_back("");
    }
    rows.push_back(formatText("%d.%d", conn->majorVersion(), conn->minorVersion()));
    rows.push_back(securityText(session));
    rows.emplace_back(connectionTypeText(session));
    plat::DString extensions;
    for (const std::string& name : conn->peerExtensionNames()) {
      // The separator goes before each name but the first, so "a" and "b" give "a, b" and no names
      // give an empty row.
      if (extensions.length()) extensions.append(", ");
      extensions.append(name.c_str());
    }
    rows.emplace_back(extensions.str());
    return rows;
  }

  plat::String CModuleInfoDlg::securityText(vwr::CSession* session) {
    rfb::CSecurity* security = session->conn ? session->conn->security() : nullptr;
    // Empty text while the connection has no security object, or there is no connection.
    if (!security) return plat::String("");
    plat::DString out;
    out.appendFormat("%s [%s]", security->encryptionText(), security->name());
    return out.release();
  }

  const char* CModuleInfoDlg::connectionTypeText(vwr::CSession* session) {
    // Decided first, so an incoming session is never asked for its connection type.
    if (session->incoming) return PLAT_TEXT("vwr_conn_type_incoming");
    const char* type = session->getConnectionType(true);
    // A null type becomes the translated text for unknown.
    return type ? type : PLAT_TEXT("vwr_conn_type_unknown");
  }

}
