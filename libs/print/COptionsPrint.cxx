/*
 * Builds the options page for printing: two check boxes tied to options and a line of text on what
 * they will do. Both changed and refresh let the base class act first and then call updateInfo,
 * which gathers the boxes' states, the CUPS answer and the host name and hands them to infoText
 * for the wording. infoText reads no state of the page, so it can be called without one.
 */
#include "libs/print/COptionsPrint.h"

#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "lib1/os/SystemInfo.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "libs/print/CupsApi.h"
#include "libs/print/MessageCatalogue.h"
#include "libs/print/PrinterName.h"

#include <string>

namespace {

  print::MessageCatalogue catalogue;

  // The default destination's name, "" without one or when CUPS fails.
  std::string defaultPrinter() {
    try {
      cups::Dests dests;
      const char* name = dests.defaultName();
      // The name may point into dests; the returned string copies it before dests is destroyed.
      return name ? name : "";
    } catch (...) {
      return "";
    }
  }

}

namespace print {

  COptionsPrint::COptionsPrint(mui::MuConfigDialog* dialog)
    : MuConfigSection(dialog, nullptr, "printing", LOC_TRANSLATE("print_coptionsprint_title"), 50) {
    enableCheck = addCheck("EnableRemotePrinting", LOC_TRANSLATE("print_coptionsprint_enabled"));
    defaultCheck = addCheck("ChangeServerDefaultPrinter", LOC_TRANSLATE("print_coptionsprint_default"),
                            "EnableRemotePrinting");
    info = mui::MuStatic::create(layout, "info", "");
  }

  void COptionsPrint::changed(mui::MuElement* element) {
    MuConfigSection::changed(element);
    updateInfo();
  }

  void COptionsPrint::refresh() {
    MuConfigSection::refresh();
    updateInfo();
  }

  plat::String COptionsPrint::infoText(bool share, bool makeDefault, bool cupsAvailable,
                                       const char* printer, const char* hostName) {
    if (!share) return plat::String(LOC_TRANSLATE("print_coptionsprint_disabled_info"));
    // The order decides which reason is shown: without CUPS the printer is empty too, yet the text
    // has to name CUPS and not a missing default printer.
    if (!cupsAvailable) return plat::String(LOC_TRANSLATE("print_coptionsprint_unavailable_cups_info"));
    if (!printer || !*printer) return plat::String(LOC_TRANSLATE("print_coptionsprint_no_default_info"));
    plat::String shareName = getSuggestedPrinterName(printer, hostName);
    plat::DString out;
    loc::format(out,
                LOC_TRANSLATE_RAW(makeDefault ? "print_coptionsprint_enabled_default_info"
                                              : "print_coptionsprint_enabled_info"),
                {loc::FormatArg(shareName.get())});
    return out.release();
  }

  void COptionsPrint::updateInfo() {
    bool share = enableCheck->isChecked();
    bool available = cups::isAvailable();
    // Without CUPS the box can do nothing; it stays as the options have it.
    if (share && !available) enableCheck->setEnabled(false);
    // Destinations are queried only when the answer is needed; otherwise the printer stays empty
    // and infoText returns before looking at it.
    std::string printer = share && available ? defaultPrinter() : "";
    plat::String host = os::getHostName();
    plat::String text = infoText(share, defaultCheck->isChecked(), available, printer.c_str(),
                                 host.get() ? host.get() : "");
    info->setText(text.get());
    // The new text may need another size, so the layout is updated after it is set.
    layout->updateLayout();
  }

}
