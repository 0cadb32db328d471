/*
 * Serves one test connection: ioReadable() gathers bytes into lines, answer() turns each line into
 * a reply, and the reply goes out followed by an empty line that marks its end. Commands other
 * than those for dialogs, menus and queries name an element by an address, which is looked up
 * afresh among the live dialogs each time, so no element pointer is kept between commands. Changes
 * go through the model's setters and are then notified. A command that fails or is unknown is
 * answered with 0.
 */
#include "lib2/mui/MuiCommsConn.h"

#include "lib1/io/EndpointUri.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/MuList.h"
#include "lib2/mui/MuPager.h"
#include "lib2/mui/MuSlider.h"
#include "lib2/mui/MuSuperbox.h"
#include "lib2/mui/Mui.h"
#include "lib2/mui/MuiComms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

  plat::LogWriter& vlog = mui::MuiComms::log();

  // Returns at least one word, even for an empty line, so callers may use words[0] unchecked.
  // Spaces are not merged: "click  a" gives "click", "" and "a".
  std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
      size_t space = line.find(' ', start);
      words.push_back(line.substr(start, space == std::string::npos ? space : space - start));
      if (space == std::string::npos) return words;
      start = space + 1;
    }
  }

  bool allDigits(const std::string& s) {
    // The empty string is excluded explicitly because all_of is true for an empty range.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  }

  // A decimal number as a whole; anything else is 0.
  long numberOf(const std::string& s) {
    if (s.empty()) return 0;
    char* end;
    long v = strtol(s.c_str(), &end, 10);
    // Trailing characters void the whole number, so "12x" is 0 and not 12.
    return *end ? 0 : v;
  }

  bool canChange(mui::MuElement* e) {
    return !(e->getFlags() & mui::MuElement::Disabled) && !e->isLocked();
  }

  const char* result(bool done) { return done ? "1\n" : "0\n"; }

  // A button needs no value, while a check or slider takes one from the third word. Since
  // numberOf() gives 0 for text, "click D.c on" unticks a check and "click D.c 1" ticks it.
  bool click(mui::MuElement* e, const std::vector<std::string>& words) {
    if (!canChange(e) || !e->isVisible()) return false;
    if (dynamic_cast<mui::MuButton*>(e)) {
      e->notify(e, mui::MuElement::Activated);
      return true;
    }
    if (words.size() < 3) return false;
    long value = numberOf(words[2]);
    if (auto* check = dynamic_cast<mui::MuCheck*>(e))
      check->setChecked(value != 0);
    else if (auto* slider = dynamic_cast<mui::MuSlider*>(e))
      slider->setValue(static_cast<int>(value));
    else
      return false;
    e->notify(e, mui::MuElement::Changed);
    return true;
  }

  bool select(mui::MuElement* e, const std::vector<std::string>& words) {
    if (!canChange(e) || words.size() < 3) return false;
    // Text that is not a number selects index 0. The index is passed on without a range check
    // here.
    int index = static_cast<int>(numberOf(words[2]));
    if (auto* choice = dynamic_cast<mui::MuChoice*>(e))
      choice->setSelected(index);
    else if (auto* list = dynamic_cast<mui::MuList*>(e))
      list->setSelected(index);
    else if (auto* pager = dynamic_cast<mui::MuPager*>(e))
      pager->setPage(index);
    else
      return false;
    e->notify(e, mui::MuElement::Changed);
    return true;
  }

  bool setText(mui::MuElement* e, const char* text) {
    if (!canChange(e)) return false;
    if (auto* edit = dynamic_cast<mui::MuEdit*>(e)) {
      edit->setText(text);
    } else if (auto* choice = dynamic_cast<mui::MuChoice*>(e)) {
      choice->setText(text);
    } else if (auto* superbox = dynamic_cast<mui::MuSuperbox*>(e)) {
      superbox->setText(text);
      superbox->setPopupShown(false);
    } else {
      return false;
    }
    e->notify(e, mui::MuElement::Changed);
    return true;
  }

  // "settext <address> <text>": the address and where the text starts,
  // npos when no text is given.
  size_t settextSplit(const std::string& line, std::string* address) {
    // For "settext D.e hi there" the spaces are at 7 and 11, so the address is "D.e" and the
    // result 12, where "hi there" starts. A space directly after the address with nothing behind
    // it gives an empty text, not npos.
    size_t start = line.find(' ');
    if (start == std::string::npos) return start;
    size_t end = line.find(' ', start + 1);
    *address = line.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    return end == std::string::npos ? end : end + 1;
  }

}

namespace mui {

  MuiCommsConn::MuiCommsConn(io::Io* io_, MuiComms* owner_)
    : io(io_), owner(owner_), framework(Mui::instance()) {
    // Being in the owner's list lets the owner delete this connection when it is destroyed itself.
    owner->conns.push_back(this);
    io->setHandler(this, true);
  }

  MuiCommsConn::~MuiCommsConn() {
    auto& conns = owner->conns;
    conns.erase(std::remove(conns.begin(), conns.end(), this), conns.end());
    // io is null when ioShutdown() led here, as the socket is then already going. Otherwise the
    // owner is deleting the connection and the socket has to be shut down.
    if (io) io->shutdown(false, false);
  }

  void MuiCommsConn::ioShutdown(io::Io*) {
    io = nullptr;  // it is deleting itself
    delete this;
  }

  // Handles as many complete lines as have arrived, until reading throws BlockException. A
  // half-read line is lost with the local variables at that point, so the checkpoint stays at its
  // first byte and the line is read again from there on the next call.
  void MuiCommsConn::ioReadable(io::Io*) {
    rdr::InStream* in = io->inStream;
    try {
      for (;;) {
        std::string line;
        in->setCheckpoint();
        size_t length = 0;
        for (;;) {
          char c = static_cast<char>(in->readU8());
          if (c == '\n') break;
          if (discarding) {
            // Nothing of an over-long line is kept, however long it runs.
            in->setCheckpoint();
            continue;
          }
          // The count includes carriage returns, and the line feed is tested before it, so 1023
          // bytes are the most a command can have; the 1024th starts the discarding.
          if (++length >= maxLine) {
            discarding = true;
            line.clear();
            // Moving the checkpoint past the bytes already seen keeps them from being read again.
            // The flag is a member because skipping may go on over several calls.
            in->setCheckpoint();
            continue;
          }
          if (c != '\r') line += c;
        }
        // The line is complete, so its bytes are given up before the command runs.
        in->setCheckpoint();
        plat::DString reply;
        if (discarding) {
          discarding = false;
          vlog.error("Discarded a command line of %d bytes or more", static_cast<int>(maxLine));
          reply.append(result(false));
        } else {
          reply = answer(line);
        }
        reply.append("\n");
        io->outStream->writeBytes(reply.str(), reply.length());
        io->outStream->flush();
      }
    } catch (rdr::BlockException&) {
    } catch (plat::Exception& e) {
      vlog.debug("Connection ends: %s", e.str());
      // This must stay the last statement: the shutdown can come back through ioShutdown(), which
      // deletes this object.
      io->shutdown(false, true);
    }
  }

  // For "3.ok" the head is "3", compared with dialog indexes, and rest points at "ok" inside the
  // caller's string, so it lives no longer than that string. A head made up of digits is never
  // compared with names. A dialog without a name matches an empty head, and the first match in
  // registration order wins.
  MuDialog* MuiCommsConn::findDialog(const char* address, const char** rest) {
    *rest = nullptr;
    if (!address) return nullptr;
    const char* dot = strchr(address, '.');
    std::string head(address, dot ? static_cast<size_t>(dot - address) : strlen(address));
    bool byNumber = allDigits(head);
    // An overflow gives the largest value, which no dialog has.
    long long number = byNumber ? strtoll(head.c_str(), nullptr, 10) : -1;
    for (MuDialog* d : framework->dialogs()) {
      bool match = byNumber ? d->getIndex() == number : head == (d->getName() ? d->getName() : "");
      if (match) {
        *rest = dot ? dot + 1 : nullptr;
        return d;
      }
    }
    return nullptr;
  }

  MuElement* MuiCommsConn::findElement(const char* address) {
    const char* rest;
    MuDialog* dialog = findDialog(address, &rest);
    // Without a '.' in the address, findChild() receives a null path.
    return dialog ? dialog->findChild(rest) : nullptr;
  }

  void MuiCommsConn::listElements(MuElement* element, plat::DString& out) {
    auto* container = dynamic_cast<MuContainer*>(element);
    if (!container) return;
    for (int i = 0; i < container->childCount(); i++) {
      MuElement* child = container->childAt(i);
      plat::String path = child->getPath();
      out.appendFormat("%s (%s)\n", path.get() ? path.get() : "", child->typeName());
      listElements(child, out);
    }
  }

  // Passwords must not reach the log. Text for a password edit is replaced as a whole; other text
  // goes through hideSecretPart() first. The address is resolved here, before the command runs, to
  // learn what kind of edit it names.
  void MuiCommsConn::logCommand(const std::string& line) {
    if (!vlog.enabled(100)) return;
    std::string address;
    if (line.compare(0, 8, "settext ") == 0) {
      size_t text = settextSplit(line, &address);
      auto* edit = dynamic_cast<MuEdit*>(findElement(address.c_str()));
      if (text != std::string::npos && edit && edit->getType() == MuEdit::Password) {
        vlog.debug("Got command %s<hidden>", line.substr(0, text).c_str());
        return;
      }
      // Any edit may take an address with a password inside (the proxy's,
      // on the connection and expert pages).
      if (text != std::string::npos) {
        plat::String shown = plat::hideSecretPart(line.c_str() + text, io::findUriPassword);
        vlog.debug("Got command %s%s", line.substr(0, text).c_str(), shown.get());
        return;
      }
    }
    vlog.debug("Got command %s", line.c_str());
  }

  // Commands that need no element are answered first and return early. The rest share one lookup
  // of the second word; where it finds nothing, they end in a 0 reply.
  plat::DString MuiCommsConn::answer(const std::string& line) {
    logCommand(line);
    std::vector<std::string> words = splitWords(line);
    const std::string& command = words[0];
    plat::DString out;
    if (command == "dialogs") {
      for (MuDialog* d : framework->dialogs())
        out.appendFormat("%d %s\n", d->getIndex(), d->getName() ? d->getName() : "");
      // With no dialogs the reply still has a line of its own, ahead of the closing empty one.
      if (out.empty()) out.append("\n");
      return out;
    }
    if (command == "menu") {
      out.append(result(words.size() > 1 && owner->invokeMenuCommand(words[1].c_str())));
      return out;
    }
    if (command == "query") {
      std::string text;
      // An empty answer from a query is reported as 0, just like a missing query.
      out.append(words.size() > 1 && owner->answerQuery(words[1].c_str(), text) && !text.empty()
                   ? text.c_str()
                   : result(false));
      return out;
    }
    MuElement* element = words.size() > 1 ? findElement(words[1].c_str()) : nullptr;
    if (command == "list" && element) {
      listElements(element, out);
    } else if (command == "listitems" && element) {
      out = element->dumpItems();
      if (out.empty()) out.append("\n");
    } else if (command == "state" && element) {
      out = element->dumpState();
    } else if (command == "show") {
      auto* dialog = dynamic_cast<MuDialog*>(element);
      bool on = words.size() > 2 && numberOf(words[2]) != 0;
      // The reply is 1 only if the visibility had to change: showing a dialog that is already
      // shown answers 0, as does leaving out the value.
      bool change = dialog && words.size() > 2 && dialog->isShown() != on;
      if (change) dialog->setShown(on);
      out.append(result(change));
    } else if (command == "click") {
      out.append(result(element && click(element, words)));
    } else if (command == "select") {
      out.append(result(element && select(element, words)));
    } else if (command == "settext") {
      std::string address;
      // The text is taken from the raw line, not from words, so that its spaces survive.
      size_t text = settextSplit(line, &address);
      element = findElement(address.c_str());
      out.append(result(element && text != std::string::npos &&
                        setText(element, line.c_str() + text)));
    } else if (command == "close") {
      auto* dialog = dynamic_cast<MuDialog*>(element);
      out.append(result(dialog && dialog->close()));
    } else {
      out.append(result(false));
    }
    return out;
  }

}
