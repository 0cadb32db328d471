/*
 * Adds and removes session menu entries while keeping a process-wide table from key to live items
 * for the test channel. addEntry() creates the item through the grouper and records it; a command
 * from the channel comes back with the key and activates the item recorded last. Removal and the
 * destructor take items out of the table, which outlives the menus.
 */
#include "libs/vwr/SessionMenu.h"

#include "lib1/plat/Messages.h"
#include "lib2/mui/MuiComms.h"

#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace vwr {

  namespace {

    // The channel keeps what it was given for the life of the process, so
    // it is given one stable key text per name and asks here which entry
    // holds that name now; the newest live entry answers.
    class ChannelEntries : public mui::MuiComms::MenuCallback {
    public:
      void add(const char* key, ui::Menu::Item* item) {
        mui::MuiComms* channel = mui::MuiComms::instance();
        if (!channel || !key)
          return;
        auto found = entries.find(key);
        if (found == entries.end()) {
          names.push_back(key);
          found = entries.emplace(key, std::vector<ui::Menu::Item*>()).first;
          // A list never moves its elements, so the address handed over stays valid as names are
          // added.
          channel->registerMenuCommand(key, &names.back(), this);
        }
        found->second.push_back(item);
      }

      void remove(ui::Menu::Item* item) {
        // The key stays even when its last item goes: menuCommand() then does nothing, and a later
        // add() does not register it twice.
        for (auto& e : entries)
          e.second.erase(std::remove(e.second.begin(), e.second.end(), item), e.second.end());
      }

      void menuCommand(void* argument) override {
        auto found = entries.find(*static_cast<std::string*>(argument));
        if (found == entries.end() || found->second.empty())
          return;
        ui::Menu::Item* item = found->second.back();
        static_cast<ui::MenuProxy::Item*>(item)->activated(item);
      }

    private:
      std::list<std::string> names;
      std::map<std::string, std::vector<ui::Menu::Item*>> entries;
    };

    ChannelEntries& channelEntries() {
      static ChannelEntries* entries = new ChannelEntries;  // outlives every session
      return *entries;
    }

  }

  SessionMenu::SessionMenu() : proxy(nullptr), grouper(&proxy) {}

  SessionMenu::~SessionMenu() {
    // Runs before the proxy member is destroyed, while its items can still be listed.
    for (ui::Menu::Item* item : proxy.getItems())
      channelEntries().remove(item);
  }

  ui::Menu::Item* SessionMenu::addEntry(int group, const char* key, const char* image,
                                        ui::Menu::ActionCallback* callback) {
    ui::Menu::Item* item = grouper.addItem(group, key ? PLAT_TEXT(key) : nullptr, image,
                                           callback, 0);
    channelEntries().add(key, item);
    return item;
  }

  void SessionMenu::removeEntry(ui::Menu::Item*& item) {
    if (!item)
      return;
    // Must come before removeItem(), which takes the pointer by which the table finds the entry.
    channelEntries().remove(item);
    grouper.removeItem(item);
  }

}
