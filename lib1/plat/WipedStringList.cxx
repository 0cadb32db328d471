/*
 * Wipes the memory of each text before the list drops it.
 */
#include "lib1/plat/WipedStringList.h"

namespace plat {

  void WipedStringList::clear() {
    for (String& text : texts) wipeAndReplace(text, String());
    texts.clear();
  }

}
