/*
 * Runs a settings dialog made of sections tied to configuration parameters. A changed control goes
 * through its section's sync with the configuration, and the dialog compares that configuration
 * with a snapshot to decide whether Apply is enabled. When something was modified, Ok and Apply
 * validate the sections, apply the configuration and take a new snapshot. The configuration is
 * loaded when a section is first shown. The sections map owns the sections by name, while topLevel
 * lists the root ones by order and current indexes it.
 */
#include "lib2/mui/MuConfigDialog.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib2/mui/MessageCatalogue.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuList.h"
#include "lib2/mui/MuMessageBox.h"
#include "lib2/mui/MuPager.h"
#include "lib2/mui/MuScroll.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"

#include <algorithm>
#include <cstring>

namespace mui {

  namespace {

    const MessageCatalogue texts;

    const int listStyle = 8, scrollStyle = 5, tabsStyle = 0, noTabsStyle = 2;

    bool differs(const plat::String& a, const plat::String& b) {
      // Null and "" count as different values, two nulls as equal.
      if (a.isNull() || b.isNull()) return a.isNull() != b.isNull();
      return strcmp(a, b) != 0;
    }

  }

  // A nested section goes into its parent's layout, framed if it has a title; a top-level one goes
  // into the pager, inside a scroll view unless the dialog is in tab mode.
  MuConfigSection::MuConfigSection(MuConfigDialog* dialog_, MuConfigSection* parent_, const char* n,
                                   const char* t, int order_)
    : dialog(dialog_), parent(parent_), name(n), title(t), page(nullptr), order(order_),
      priority(plat::PreferencePriority) {
    MuContainer* place;
    if (parent) {
      place = parent->layout;
      if (title.get()) {
        MuFrame* frame = MuFrame::create(place, name, title, MuFrame::Titled);
        place = frame;
        page = frame;
      }
    } else {
      place = dialog->getPager();
      if (!dialog->isTabMode()) {
        MuScroll* scroll = MuScroll::create(place, name, scrollStyle);
        place = scroll;
        page = scroll;
      }
    }
    layout = MuLayout::create(place, name, MuLayout::Vertical);
    layout->addObserver(this);
    // page is the outermost element made for the section: the one that refresh hides and the
    // destructor destroys. Without a frame or scroll view that is the layout itself.
    if (!page) page = layout;
    if (!parent) dialog->getPager()->setPageTitle(page, title);
  }

  MuConfigSection::~MuConfigSection() {
    // The bindings refer to controls inside the page, so they go before it does.
    sync.clear();
    layout->addObserver(this, false);
    // Uses the parent's layout, so a nested section must be destroyed before its parent.
    MuContainer* holder = parent ? parent->layout : static_cast<MuContainer*>(dialog->getPager());
    holder->destroyChild(page);
  }

  MuConfigSection* MuConfigSection::topLevel() {
    MuConfigSection* s = this;
    while (s->parent) s = s->parent;
    return s;
  }

  plat::Configuration* MuConfigSection::configuration() const { return dialog->getConfiguration(); }

  bool MuConfigSection::isLocked() { return layout->isLocked(); }

  void MuConfigSection::refresh() {
    // A nested section without controls is hidden, so that no empty frame shows.
    if (parent) page->setShown(layout->childCount() > 0);
    if (plat::Configuration* conf = configuration()) sync.refresh(conf);
  }

  void MuConfigSection::store() {
    if (plat::Configuration* conf = configuration()) sync.storeAll(conf);
  }

  void MuConfigSection::changed(MuElement* element) {
    if (plat::Configuration* conf = configuration()) sync.controlChanged(conf, element);
  }

  MuCheck* MuConfigSection::addCheck(const char* parameterName, const char* label,
                                     const char* enablingParameterName) {
    // The configuration has to be loaded by now: the parameter's description becomes the tooltip.
    plat::ConfigParameter* p = configuration()->get(parameterName);
    return addParameterCheck(layout, &sync, parameterName, label, p->getDescription(),
                             enablingParameterName, true);
  }

  // configSync is used only for an enabler or a binding, so it may be null when
  // enablingParameterName is null and bind is false.
  MuCheck* addParameterCheck(MuContainer* parent, MuConfigSync* configSync, const char* name,
                             const char* label, const char* tooltip,
                             const char* enablingParameterName, bool bind) {
    MuCheck* check;
    if (enablingParameterName) {
      // A dependent check is indented in a row of its own; the row then carries the parameter's
      // name and the box is called "check".
      MuLayout* row = MuLayout::create(parent, name, MuLayout::Horizontal);
      addIndent(row);
      check = MuCheck::create(row, "check", label);
      row->setChildPolicy(check, MuLayout::Stretch, 1);
      configSync->addEnabler(check, new MuEnablerBool(enablingParameterName, false));
    } else {
      check = MuCheck::create(parent, name, label);
    }
    if (tooltip) check->setTooltip(tooltip);
    if (bind) configSync->addSync(new MuSyncCheck(check, name, "1", "0"));
    return check;
  }

  MuLayout* addTitledFrame(MuContainer* parent, const char* name, const char* title) {
    MuFrame* frame = MuFrame::create(parent, name, title, MuFrame::Titled);
    return MuLayout::create(frame, "layout", MuLayout::Vertical);
  }

  void addIndent(MuLayout* row, const char* name) {
    MuStatic* indent = MuStatic::create(row, name, nullptr);
    row->setChildPolicy(indent, MuLayout::Fixed, Mui::scaled(Mui::defaultMetrics().buttonHeight));
  }

  MuCheck* addKeyedRadio(MuContainer* parent, const char* name, const char* key, MuElement* group) {
    // Each key needs a companion text: "mui_x" takes its tooltip from "mui_x_tip".
    plat::DString tip(plat::DString::Fmt(), "%s_tip", key);
    MuCheck* radio = MuCheck::create(parent, name, LOC_TRANSLATE(key), MuCheck::Radio, group);
    radio->setTooltip(LOC_TRANSLATE(tip.str()));
    return radio;
  }

  MuConfigDialog::MuConfigDialog(const char* name, const char* title, MuSize size,
                                 MuDialog* parentDialog, void* parentNative, bool tabMode_,
                                 uint32_t flags)
    : dialog(MuDialog::create(name, title, size, flags, parentDialog, parentNative)),
      tabMode(tabMode_), pageWidth(size.width) {
    dialog->addObserver(this);
    main = MuLayout::create(dialog.get(), "main", MuLayout::Vertical);
    hsplit = MuLayout::create(main, "hsplit", MuLayout::Horizontal);
    main->setChildPolicy(hsplit, MuLayout::Stretch, 1);
    if (!tabMode) {
      list = MuList::create(hsplit, "list", listStyle);
      // The list and the pager share the width 1 to 3 until show fixes the list's width.
      hsplit->setChildPolicy(list, MuLayout::Stretch, 1);
      list->addColumn(0, 1, nullptr, -1);
      list->addColumn(1, 0, nullptr, -1);
    }
    pager = MuPager::create(hsplit, "pager", tabMode ? tabsStyle : noTabsStyle);
    hsplit->setChildPolicy(pager, MuLayout::Stretch, 3);
    policyInfo.reset(new MuInfoFrame(main, "policy"));
    // main is a layout and not a dialog, so the bar makes a plain row here and no footer frame.
    buttonBar.reset(new MuButtonBar(main, MuButtonBar::Ok | MuButtonBar::Cancel | MuButtonBar::Apply));
    dialog->setSpecialButton(MuDialog::Cancel, buttonBar->findButton(MuButtonBar::Cancel));
  }

  MuConfigDialog::~MuConfigDialog() {
    // With -1 the test in removeSection cannot succeed, so no other page is shown while the
    // sections are taken down.
    current = -1;
    removeAllSections();
    snapshot.reset();
    // The bar's destructor removes its row from main, so it has to run while the dialog's elements
    // still exist.
    buttonBar.reset();
    policyInfo.reset();
    dialog->addObserver(this, false);
    dialog.reset();
  }

  void MuConfigDialog::notify(MuElement* element, int event) {
    MuObserver::notify(element, event);
    if (event == MuElement::RowActivated) updateModified();
  }

  // Picking a page or a list row is navigation; a change in another element may have altered a
  // parameter.
  void MuConfigDialog::changed(MuElement* element) {
    if (element == pager)
      showSectionAt(pager->currentPage());
    else if (list && element == list)
      showSectionAt(list->getSelected());
    else
      updateModified();
  }

  // Elements outside the button bar have id 0 and only refresh the Apply button. Ok with nothing
  // modified skips validation and applying and just closes.
  void MuConfigDialog::activated(MuElement* element) {
    int id = buttonBar->buttonId(element);
    bool commit = id == MuButtonBar::Ok || id == MuButtonBar::Apply;
    if (modified && commit) {
      // A refused validation leaves the dialog open and the changes still pending.
      if (!validateSections()) return;
      // What a change sets off (a parameter's change callbacks) must not
      // end the program: the user reads why and the dialog stays open.
      try {
        applyConfiguration();
      } catch (const plat::Exception& e) {
        MuMessageBox box(dialog.get(), e.str(), MuMessageBox::OkOnly | MuMessageBox::Error);
        box.run();
        return;
      }
      resetModified();
    }
    if (id == MuButtonBar::Ok || id == MuButtonBar::Cancel) {
      dialog->setShown(false);
      // updateModified below still uses this object, so dismissed must not destroy it.
      dismissed();
    }
    updateModified();
  }

  void MuConfigDialog::closed(MuDialog*) { dismissed(); }

  // Takes ownership of the section. One already registered under the same name is removed first,
  // together with its nested sections.
  void MuConfigDialog::addSection(MuConfigSection* section) {
    auto it = sections.find(plat::String(section->getName()));
    if (it != sections.end()) removeSection(it->second.get());
    sections[plat::String(section->getName())].reset(section);
    if (section->getParent()) return;
    // Finds the first section with a higher order, so equal orders keep the sequence in which they
    // were added: with 10, 20, 20 present, a new 20 goes to index 3 and a 15 to index 1.
    auto at = std::find_if(topLevel.begin(), topLevel.end(), [section](MuConfigSection* s) {
      return s->getOrder() > section->getOrder();
    });
    int index = static_cast<int>(at - topLevel.begin());
    topLevel.insert(at, section);
    // Uses the index from topLevel, because the selected row's number is later taken as an index
    // into it.
    if (list) list->insertRowTexts(index, {section->getName(), section->getTitle()});
    if (current < 0 || current >= static_cast<int>(topLevel.size())) current = 0;
  }

  MuConfigSection* MuConfigDialog::findSection(const char* name) {
    if (!name) return nullptr;
    auto it = sections.find(plat::String(name));
    return it == sections.end() ? nullptr : it->second.get();
  }

  void MuConfigDialog::removeSection(MuConfigSection* section) {
    // Nested sections live in their parent's page: they go first.
    for (bool again = true; again;) {
      // A removal changes the map under the loop's iterator, so the search starts afresh after
      // each one.
      again = false;
      for (auto& entry : sections) {
        if (entry.second->getParent() != section) continue;
        removeSection(entry.second.get());
        again = true;
        break;
      }
    }
    auto top = std::find(topLevel.begin(), topLevel.end(), section);
    if (top != topLevel.end()) topLevel.erase(top);
    auto it = sections.find(plat::String(section->getName()));
    // The map owns the section: erasing the entry destroys it, and the pointer must not be used
    // afterwards. This is why it leaves topLevel first.
    if (it != sections.end() && it->second.get() == section) sections.erase(it);
    int count = static_cast<int>(topLevel.size());
    // If current was 2 and two sections remain, section 1 is shown; if none remain, current
    // becomes -1.
    if (current >= count) {
      current = count - 1;
      if (current >= 0) showSectionAt(current);
    }
  }

  void MuConfigDialog::removeAllSections() {
    while (!sections.empty()) removeSection(sections.begin()->second.get());
  }

  void MuConfigDialog::show(const char* sectionName) {
    // Makes updatePolicyInfo refresh the sections on all pages, where it otherwise refreshes those
    // of the shown page alone.
    refreshAll = true;
    // A null or unknown name ends up at the first top-level section.
    showSection(findSection(sectionName));
    refreshAll = false;
    if (list) {
      int width = list->contentWidth();
      static_cast<MuLayout*>(list->getParent())->setChildPolicy(list, MuLayout::Fixed, width);
      const MuMetrics& m = Mui::metrics();
      MuSize size = dialog->getSize();
      // Starts from the page width given to the constructor, so showing the dialog again does not
      // widen it further. A list of 150, a page of 600, spacing 8 and margin 10 give 150 + 600 + 8
      // + 20 = 778.
      size.width = width + pageWidth + m.layoutSpacing + 2 * m.dialogMargin;
      dialog->setSize(size);
    }
    dialog->setShown(true);
  }

  void MuConfigDialog::showSection(MuConfigSection* section) {
    if (topLevel.empty()) return;
    // A nested section has no page of its own in the pager, so its root is shown instead.
    section = section ? section->topLevel() : topLevel.front();
    auto it = std::find(topLevel.begin(), topLevel.end(), section);
    if (it != topLevel.end()) showSectionAt(static_cast<int>(it - topLevel.begin()));
  }

  void MuConfigDialog::showSectionAt(int index) {
    if (index < 0 || index >= static_cast<int>(topLevel.size())) return;
    // Has to be set before updatePolicyInfo, which reads it to tell which sections are on the
    // page.
    current = index;
    if (list) list->setSelected(index);
    updatePolicyInfo();
    MuElement* page = topLevel[index]->getPage();
    // The page is looked up by pointer, since pages enter the pager as sections are constructed
    // while topLevel is sorted by order.
    for (int i = 0; i < pager->childCount(); i++)
      if (pager->childAt(i) == page) pager->setPage(i);
  }

  bool MuConfigDialog::changedSinceLoad(plat::ConfigParameter* p) const {
    plat::ConfigParameter* old = snapshot ? snapshot->find(p->getName()) : nullptr;
    // A parameter that the snapshot lacks counts as changed.
    return !old || differs(p->getValueStr(), old->getValueStr());
  }

  bool MuConfigDialog::changedSinceLoad(const char* name) const {
    plat::ConfigParameter* p = configuration ? configuration->find(name) : nullptr;
    // An unknown name, or no configuration yet, counts as unchanged.
    return p && changedSinceLoad(p);
  }

  void MuConfigDialog::updateModified() {
    // Once set, modified stays set until resetModified: putting a value back by hand does not
    // clear it. The scan stops at the first difference.
    if (!modified && configuration) {
      if (!snapshot) {
        modified = true;
      } else {
        plat::Configuration::Iterator it(configuration, true);
        while (plat::ConfigParameter* p = it.next()) {
          if (changedSinceLoad(p)) {
            modified = true;
            break;
          }
        }
      }
    }
    if (MuButton* apply = buttonBar->findButton(MuButtonBar::Apply)) apply->setEnabled(modified);
  }

  void MuConfigDialog::resetModified() {
    // The snapshot is a separate copy, so later edits to the configuration do not reach it. It
    // must be renewed before updateModified runs, which would otherwise find the old differences
    // again.
    snapshot.reset(configuration ? new plat::Configuration(*configuration) : nullptr);
    modified = false;
    updateModified();
  }

  void MuConfigDialog::updatePolicyInfo() {
    if (!configuration) {
      // The first section shown triggers the load, and the fresh snapshot makes the loaded values
      // the state to compare with. If there is still no configuration, nothing is refreshed.
      loadConfiguration();
      resetModified();
      if (!configuration) return;
    }
    if (current < 0) return;
    MuConfigSection* shown = topLevel[current];
    bool locked = false;
    for (auto& entry : sections) {
      MuConfigSection* s = entry.second.get();
      bool onPage = s->topLevel() == shown;
      if (onPage || refreshAll) s->refresh();
      // Only sections on the shown page count, nested ones included; a locked section elsewhere
      // does not bring up the notice.
      if (onPage && s->isLocked()) locked = true;
    }
    policyInfo->show(MuInfoFrame::Locked, locked ? LOC_TRANSLATE("mui_configdialog_help_policy") : nullptr);
    // Refreshing may have shown or hidden nested sections and the notice may have changed, so the
    // layouts are worked out again last.
    main->layoutChildren();
    shown->getLayout()->layoutChildren();
  }

  void MuConfigDialog::storeSections() {
    if (!configuration) return;
    for (auto& entry : sections) entry.second->store();
  }

  bool MuConfigDialog::validateSections() {
    for (auto& entry : sections)
      if (!entry.second->validate()) return false;
    return true;
  }

}
