/*
 * Holds the library's own interface texts in four languages and registers them during static
 * initialisation.
 */
#include "lib2/http/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  const plat::Message en[] = {{"http_httpconnect_connection_type", "HTTP CONNECT proxy %S"}};
  const plat::Message de[] = {{"http_httpconnect_connection_type", "HTTP CONNECT-Proxy %S"}};
  const plat::Message es[] = {{"http_httpconnect_connection_type", "Proxy HTTP CONNECT %S"}};
  const plat::Message fr[] = {{"http_httpconnect_connection_type", "Proxy HTTP CONNECT %S"}};

  PLAT_MESSAGE_TABLES(httpTables, en, de, es, fr);

  // Stays below httpTables because objects in one source file are initialised in order of
  // definition.
  const bool registered = (http::registerTranslations(), true);

}

namespace http {

  void registerTranslations() { httpTables.registerOnce(); }

}
