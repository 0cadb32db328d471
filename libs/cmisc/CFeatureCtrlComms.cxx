/*
 * Sends key or pointer events to another viewer process from the command line, and gives sessions
 * of this process their CModuleCtrlComms. handleArg picks the option, connectTo turns the process
 * id into a socket path and opens a client on it, and sendKeys or sendPointer parse the text and
 * send as they go. A plat::Exception from any of these steps ends in handleArg, which prints it
 * and exits; events sent before the bad part are not taken back.
 */
#include "libs/cmisc/CFeatureCtrlComms.h"

#include "lib1/os/RuntimeDir.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/String.h"
#include "lib1/plat/Utf8.h"
#include "lib2/rfb/Keysyms.h"
#include "libs/cmisc/CModuleCtrlComms.h"
#include "libs/vwr/CtrlCommsClientHelper.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

  // The viewer with that process id, checked to run as this user.
  std::unique_ptr<vwr::CtrlCommsClientHelper> connectTo(const char* pidText) {
    // An optional sign and the leading digits, as the option always took
    // them; text without any digit names no process at all.
    const char* p = pidText;
    if (*p == '+' || *p == '-') p++;
    if (!isdigit(static_cast<unsigned char>(*p)))
      throw plat::Configuration::badArgument(pidText, false);
    // strtoll stops at the first character that is no digit, so "123abc" gives 123.
    long long pid = strtoll(pidText, nullptr, 10);
    plat::DString path;
    os::runtimeSocketPath(path, "CtrlComms", nullptr, nullptr, pid, -1);
    return std::unique_ptr<vwr::CtrlCommsClientHelper>(
      new vwr::CtrlCommsClientHelper(path.str(), geteuid()));
  }

  void typeKey(vwr::CtrlCommsClient& client, uint32_t keysym) {
    client.sendKey(true, keysym);
    client.sendKey(false, keysym);
  }

  // Characters type their keysyms; "\{...}" holds numbers (any C base,
  // blank-separated) typed as keysyms, "\\" a backslash.
  void sendKeys(vwr::CtrlCommsClient& client, const char* text) {
    // Stays set across characters until '}' or a second backslash. For "a\{0x41 66}b" the keysyms
    // sent are those of 'a', then 0x41 and 66, then that of 'b'; the '{' itself sends nothing.
    bool escaped = false;
    const char* end = text + strlen(text);
    const char* p = text;
    while (p < end) {
      const char* start = p;
      unsigned char lead = static_cast<unsigned char>(*p++);
      int ch = lead;
      if (lead >= 0x80) {
        ch = plat::utf8Decode(lead, p, static_cast<int>(end - start));
        if (ch < 0) throw plat::BadUtf8("Invalid UTF-8 in keys text at byte %d", int(start - text));
      }
      if (!escaped) {
        if (ch == '\\') escaped = true;
        else typeKey(client, rfb::ucs2keysym(static_cast<uint32_t>(ch)));
      } else if (ch == '{') {
      } else if (ch == '}') {
        escaped = false;
      } else if (ch == '\\') {
        escaped = false;
        typeKey(client, '\\');
      } else {
        // The number's first character is already consumed, so go back to it. The loop relies on
        // readInt moving p past what it read.
        p = start;
        int value;
        if (!plat::readInt(&value, p, 0)) throw plat::Exception("Failed to parse integer");
        typeKey(client, static_cast<uint32_t>(value));
      }
    }
  }

  // "x,y" or "x,y,mask", each a whole decimal number.
  void sendPointer(vwr::CtrlCommsClient& client, const char* arg) {
    std::string text(arg);
    size_t first = text.find(',');
    // For "10,20,1" first is 2 and second is 5, so y is read from the two characters at 3. Without
    // a second comma the count below becomes huge and substr stops at the end of the text.
    size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    int x = 0, y = 0, mask = 0;
    bool good = first != std::string::npos &&
                plat::parseInt(&x, text.substr(0, first).c_str(), 10) &&
                plat::parseInt(&y, text.substr(first + 1, second - first - 1).c_str(), 10) &&
                (second == std::string::npos ||
                 plat::parseInt(&mask, text.substr(second + 1).c_str(), 10));
    if (!good) throw plat::Configuration::badArgument(arg, false);
    // Only the low eight bits are sent: a mask of 257 goes out as 1.
    client.sendPointer(x, y, mask & 0xff);
  }

}

namespace cmisc {

  CFeatureCtrlComms::CFeatureCtrlComms(vwr::CFeatureMgr* manager)
    : vwr::CFeature("CtrlComms", manager) {}

  bool CFeatureCtrlComms::handleArg(const char* const*& cursor) {
    const char* option = *cursor;
    bool keys = strcasecmp(option, "-sendkeys") == 0;
    if (!keys && strcasecmp(option, "-sendPtr") != 0) return false;
    try {
      // The list ends with a null pointer, so cursor[2] may be looked at only once cursor[1] is
      // known to be there.
      if (!cursor[1] || !cursor[2])
        throw plat::Exception(plat::formatStrings(PLAT_RAW_TEXT("plat_missing_argument"),
                                                  {keys ? "-sendkeys" : "-sendPtr"})
                                .get());
      std::unique_ptr<vwr::CtrlCommsClientHelper> helper = connectTo(cursor[1]);
      if (keys) {
        sendKeys(helper->client, cursor[2]);
      } else {
        // Takes all words up to the end of the list, each parsed just before it is sent.
        for (const char* const* arg = cursor + 2; *arg; arg++) sendPointer(helper->client, *arg);
      }
    } catch (plat::Exception& e) {
      fprintf(stderr, "%s\n", e.str());
      fflush(stderr);
      exit(1);
    }
    // The helper was destroyed at the end of the try block; exit would not have run the destructor
    // of a local.
    fflush(stdout);
    exit(0);
  }

  void CFeatureCtrlComms::createModule(vwr::CSession* session) {
    addModule(new CModuleCtrlComms(session), true);
  }

}
