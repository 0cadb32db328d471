/*
 * Shows up to two warning pages in one window, first about the server's identity and then about
 * encryption, and reports the user's decision through a callback. The member page is the state:
 * setContents() resets it to Start, activated() and closed() move it on, and advance() either
 * shows the page that is due or starts the timer that delivers the answer. The identity pages come
 * from a table, and both kinds are drawn by showPage(), which rebuilds the rows, refits the width
 * and shows the window. With nothing to ask, the answer goes out without a page being shown.
 */
#include "libs/cmisc/SecurityDlg.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/MarkUp.h"
#include "lib1/plat/Messages.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"
#include "lib2/qnutil/ProductInfo.h"
#include "libs/cmisc/CModuleSecVerify.h"
#include "libs/cmisc/Messages.h"

#include <algorithm>
#include <iterator>

namespace cmisc {

  namespace {
    MessageCatalogue messages;

    // Fixed size, no hide, modal, sized from the given size.
    const uint32_t dialogFlags = 0x4b;
    const int dialogWidth = 840, dialogHeight = 800;
    const int headerHeight = 88;
    const int iconSize = 48;
    const int captionWidth = 170;
    const int maximumWidth = 1400;
    const mui::MuColour white{255, 255, 255};

    // Applies the text size factor, a percentage: at a scale of one, 1400 units at factor 150 give
    // 2100. Multiplying first keeps the integer division from dropping the fraction of the factor.
    int textScaled(int units) {
      return mui::Mui::scaled(units * qnutil::textSizeFactor.getValue() / 100);
    }
  }

  SecurityDlg::SecurityDlg(Callback* callback, void* parentWindow)
    : callback(callback),
      dialog(mui::MuDialog::create("SecurityDlg", os::AppInfo::app(),
                                   mui::Mui::scaled(dialogWidth, dialogHeight), dialogFlags,
                                   nullptr, parentWindow)),
      timer(this) {
    const mui::MuMetrics& m = mui::Mui::metrics();
    headerFrame = mui::MuFrame::create(dialog.get(), "hframe", nullptr, mui::MuFrame::Plain);
    dialog->setPanelPlacement(headerFrame, mui::MuDialog::Header);
    mui::MuLayout* band = mui::MuLayout::create(headerFrame, "hlay", mui::MuLayout::Horizontal);
    mui::MuLayout* before = mui::MuLayout::create(band, "spacer", mui::MuLayout::Horizontal);
    icon = mui::MuImage::create(band, "icon", "bannerStatusWarning",
                                mui::Mui::scaled(iconSize, iconSize));
    header = mui::MuStatic::create(band, "header", "");
    mui::MuLayout* after = mui::MuLayout::create(band, "spacer", mui::MuLayout::Horizontal);
    // Icon and text stand together between two equal spacers.
    band->setChildPolicy(before, mui::MuLayout::Stretch, 1);
    band->setChildPolicy(after, mui::MuLayout::Stretch, 1);
    band->setChildPolicy(icon, mui::MuLayout::Preferred | mui::MuLayout::Centre, 0);
    band->setChildPolicy(header, mui::MuLayout::Preferred | mui::MuLayout::Centre, 0);

    mui::MuLayout* body = mui::MuLayout::create(dialog.get(), "vlay", mui::MuLayout::Vertical);
    title = mui::MuStatic::create(body, "title", "");
    mui::MuFrame* rowsFrame = mui::MuFrame::create(body, "iframe", nullptr, mui::MuFrame::Plain);
    rowsLayout = mui::MuLayout::create(rowsFrame, "vlay", mui::MuLayout::Vertical);
    message = mui::MuStatic::create(body, "msg", "");
    warnFrame = mui::MuFrame::create(body, "cframe", nullptr, mui::MuFrame::Plain);
    warn = mui::MuCheck::create(warnFrame, "warn", PLAT_TEXT("cmisc_secdlg_donotwarn"));
    buttons.reset(new mui::MuButtonBar(body, mui::MuButtonBar::Cancel | mui::MuButtonBar::Continue));

    dialog->setBackground(white);
    // Return as well as Escape presses Cancel: going on takes a deliberate
    // choice.
    dialog->setSpecialButton(mui::MuDialog::Default, buttons->findButton(mui::MuButtonBar::Cancel));
    warnFrame->setMargin(0, m.layoutSpacing);
    rowsFrame->setMargin(0, m.layoutSpacing / 2);
    rowsLayout->spacing = m.layoutSpacing / 2;
    dialog->addObserver(this);
  }

  SecurityDlg::~SecurityDlg() {
    timer.stop();
    dialog->addObserver(this, false);
    // The row objects were built on a layout inside the dialog, so they go before it.
    rows.clear();
    buttons.reset();
    dialog.reset();
  }

  void SecurityDlg::setContents(int identity, int encryption, const char* sig, const char* phrase,
                                const char* server, const char* matching) {
    identityResult = identity;
    encryptionResult = encryption;
    signature = plat::String(sig);
    catchphrase = plat::String(phrase);
    serverName = plat::String(server);
    matchingName = plat::String(matching);
    page = Start;
    advance();
  }

  // Moves from the present state to what is due next. With IdUnknown and EncAsk, Start leads to
  // the identity page; Continue sets EncryptionPage, which shows the second page; Continue again
  // gives Accepted and starts the timer. With IdMatch and no EncAsk, Start becomes Accepted at
  // once.
  void SecurityDlg::advance() {
    if (page == Start && identityResult != CModuleSecVerify::IdMatch) {
      page = IdentityPage;
      showIdentityPage();
      return;
    }
    // After the identity page, activated() has already set EncryptionPage, so that value arrives
    // here before the page has been shown.
    if ((page == Start || page == EncryptionPage) && encryptionResult == CModuleSecVerify::EncAsk) {
      page = EncryptionPage;
      showEncryptionPage();
      return;
    }
    if (page == Start || page == EncryptionPage) page = Accepted;
    // The answer goes through the timer, so that the receiver, which may delete this window, is
    // not called from inside activated(), closed() or setContents().
    if (page == Accepted || page == Refused) timer.start(0);
  }

  namespace {
    // The order must match the values array in showIdentityPage(), which is indexed by it.
    enum Value { ServerName, MatchingName, Catchphrase, Signature };
    struct RowLayout {
      const char* name;
      const char* captionKey;
      Value value;
    };
    // One identity page as data: the result it answers to, its texts and image, the header colour
    // (red or else amber) and the rows from top to bottom.
    struct PageLayout {
      int result;
      const char* headerKey;
      const char* image;
      bool red;
      const char* titleKey;
      const char* messageKey;
      std::vector<RowLayout> rows;
    };

    const RowLayout serverRow{"server", "cmisc_secdlg_id_servername", ServerName};
    const RowLayout catchRow{"catch", "cmisc_secdlg_id_catchphrase", Catchphrase};
    const RowLayout sigRow{"sig", "cmisc_secdlg_id_signature", Signature};

    // The last entry serves the Apple Remote Desktop result.
    const PageLayout identityPages[] = {
      {CModuleSecVerify::IdUnknown, "cmisc_secdlg_id_unknown_header", "bannerStatusQuestion", false,
       "cmisc_secdlg_id_unknown_title", "cmisc_secdlg_id_unknownorduplicate_message",
       {serverRow, catchRow, sigRow}},
      {CModuleSecVerify::IdDuplicate, "cmisc_secdlg_id_duplicate_header", "bannerStatusWarning", false,
       "cmisc_secdlg_id_duplicate_title", "cmisc_secdlg_id_unknownorduplicate_message",
       {serverRow, {"matching", "cmisc_secdlg_id_matchingservername", MatchingName}, catchRow, sigRow}},
      {CModuleSecVerify::IdMismatch, "cmisc_secdlg_id_mismatchorgone_header", "bannerStatusError", true,
       "cmisc_secdlg_id_mismatch_title", "cmisc_secdlg_id_mismatchorgone_message",
       {serverRow, {"catch", "cmisc_secdlg_id_newcatchphrase", Catchphrase},
        {"sig", "cmisc_secdlg_id_newsignature", Signature}}},
      {CModuleSecVerify::IdGone, "cmisc_secdlg_id_mismatchorgone_header", "bannerStatusError", true,
       "cmisc_secdlg_id_gone_title", "cmisc_secdlg_id_mismatchorgone_message", {serverRow}},
      {CModuleSecVerify::IdArd, "cmisc_secdlg_ard_header", "bannerStatusError", true,
       "cmisc_secdlg_ard_title", "cmisc_secdlg_ard_message",
       {{"server", "cmisc_secdlg_ard_servername", ServerName}}},
    };
  }

  void SecurityDlg::showIdentityPage() {
    // Starts at the last entry, so that a result without an entry of its own gets that page.
    const PageLayout* p = std::end(identityPages) - 1;
    for (const PageLayout& candidate : identityPages)
      if (candidate.result == identityResult) p = &candidate;
    const plat::String* values[] = {&serverName, &matchingName, &catchphrase, &signature};
    std::vector<Row> pageRows;
    for (const RowLayout& r : p->rows) {
      const char* v = values[r.value]->get();
      pageRows.push_back({r.name, r.captionKey, v ? v : ""});
    }
    // The warn box is offered only with the IdArd entry; on the other identity pages it is hidden.
    showPage("cmisc_secdlg_id_titlebar", p->headerKey, p->image,
             p->red ? mui::Mui::red : mui::Mui::amber, p->titleKey, p->messageKey, pageRows,
             p->result == CModuleSecVerify::IdArd);
  }

  void SecurityDlg::showEncryptionPage() {
    showPage("cmisc_secdlg_enc_titlebar", "cmisc_secdlg_enc_header", "bannerStatusUnencrypted",
             mui::Mui::red, "cmisc_secdlg_enc_title", "cmisc_secdlg_enc_message",
             {{"server", "cmisc_secdlg_id_servername", serverName.get() ? serverName.get() : ""}},
             true);
  }

  // Draws either page. The steps build on each other: the rows must exist before fitWidth()
  // measures them, and the size must be settled before the layout is updated and the window shown.
  void SecurityDlg::showPage(const char* titleBarKey, const char* headerKey, const char* image,
                             mui::MuColour colour, const char* titleKey, const char* messageKey,
                             const std::vector<Row>& pageRows, bool warnShown) {
    dialog->setTitle(PLAT_TEXT(titleBarKey));
    setHeader(PLAT_TEXT(headerKey), image, colour);
    title->setText(PLAT_TEXT(titleKey), true);
    plat::MarkUp::Stripper plain(PLAT_TEXT(messageKey));
    message->setText(plain.str());
    // The row objects are dropped before the widgets they were built on are destroyed.
    rows.clear();
    rowsLayout->destroyChildren();
    for (const Row& r : pageRows)
      rows.emplace_back(new mui::MuLabelledItem(rowsLayout, r.name, PLAT_TEXT(r.captionKey), r.value));
    warnFrame->setShown(warnShown);
    fitWidth();
    dialog->updateLayout();
    dialog->setShown(true);
    // Set anew for each page; otherwise the focus could stay on Continue from the page before.
    buttons->findButton(mui::MuButtonBar::Cancel)->setFocus();
  }

  void SecurityDlg::setHeader(const char* text, const char* image, mui::MuColour colour) {
    const mui::MuMetrics& m = mui::Mui::metrics();
    headerFrame->setBackground(colour);
    icon->setImage(image, mui::Mui::scaled(iconSize, iconSize));
    header->setText(text, true);
    header->setTextColour(white);
    int textHeight = header->preferredHeight(mui::Mui::scaled(dialogWidth) - 2 * m.dialogMargin);
    // Splits the spare height: at a scale of one, text 30 high in a band of 88 gets 29 above and
    // below. Taller text gets 0 rather than a negative margin.
    int vertical = std::max(0, (mui::Mui::scaled(headerHeight) - textHeight) / 2);
    headerFrame->setMargin(m.dialogMargin, vertical);
  }

  // Gives the rows a common caption width, at least the scaled 170, then widens the dialog to the
  // broadest row. The caption width must be final before a row is measured, hence the two loops.
  void SecurityDlg::fitWidth() {
    const mui::MuMetrics& m = mui::Mui::metrics();
    int captions = mui::Mui::scaled(captionWidth);
    for (auto& r : rows) captions = std::max(captions, r->getCaption()->preferredWidth(0));
    int widest = 0;
    for (auto& r : rows) {
      r->setLabelWidth(captions + m.labelGap, -1);
      widest = std::max(widest, r->getLayout()->preferredWidth(0));
    }
    int wanted = std::min(widest + m.layoutSpacing + 2 * m.frameMargin, textScaled(maximumWidth));
    mui::MuSize size = dialog->getSize();
    // Never narrower: the second page keeps the width of the first.
    if (size.width < wanted) dialog->setSize(mui::MuSize(wanted, size.height));
  }

  void SecurityDlg::activated(mui::MuElement* element) {
    int id = buttons->buttonId(element);
    // A zero id means that none of the bar's buttons was pressed, so nothing is decided.
    if (!id) return;
    // Hidden before advance(), which shows the window again if a second page is due.
    dialog->setShown(false);
    if (id == mui::MuButtonBar::Continue && page == IdentityPage)
      page = EncryptionPage;
    else if (id == mui::MuButtonBar::Continue && page == EncryptionPage)
      page = Accepted;
    else
      page = Refused;
    advance();
  }

  // Closing counts as Cancel on either page, and the encryption question is not put after it.
  void SecurityDlg::closed(mui::MuDialog*) {
    dialog->setShown(false);
    page = Refused;
    advance();
  }

  // By now page is Accepted or Refused. The mark of the warn box is passed on in both cases.
  bool SecurityDlg::timerExpired(plat::Timer*) {
    // The receiver may delete this window.
    callback->answered(page == Accepted, warn->isChecked());
    return false;
  }

}
