#ifndef LIBS_PRODUCT_APPLICATION_H
#define LIBS_PRODUCT_APPLICATION_H

namespace plat { class Configuration; }

namespace product {

  // The first step of main: identity, program path, HOME, configuration
  // directories (the user's created private), log defaults, translation
  // directories and product texts. appName null: from the program file.
  // Throws "Error: could not find program executable".
  void initApplication(const char* programPath, const char* appName, const char* displayNameKey,
                       const char* logDefault, bool enableFileLogging, bool loadConfig);

  // Preference files, then policy files, into conf (null: "Global").
  void loadConfiguration(plat::Configuration* conf);

  // Rebuilds the product texts and the log banner in the current language.
  void initProductInfo();

}

#endif
