#ifndef LIBS_CMISC_OPTIONSMESSAGES_H
#define LIBS_CMISC_OPTIONSMESSAGES_H

namespace cmisc {

  // The options dialog's and its pages' texts; only the first call
  // registers.
  void registerOptionsTranslations();

  struct OptionsMessageCatalogue {
    OptionsMessageCatalogue() { registerOptionsTranslations(); }
  };

}

#endif
