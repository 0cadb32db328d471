/*
 * Holds the library's key-generation texts in four languages and adds them to the message system,
 * either during static initialisation or at an earlier explicit call.
 */
#include "lib2/crypto/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  const plat::Message en[] = {
    {"crypto_rsastore_generatingkey", "Generating private key..."},
    {"crypto_rsastore_generatingkeydone", "done"},
  };

  const plat::Message de[] = {
    {"crypto_rsastore_generatingkey", "Privater Schlüssel wird generiert..."},
    {"crypto_rsastore_generatingkeydone", "fertig"},
  };

  const plat::Message es[] = {
    {"crypto_rsastore_generatingkey", "Generando clave privada..."},
    {"crypto_rsastore_generatingkeydone", "Terminado"},
  };

  const plat::Message fr[] = {
    {"crypto_rsastore_generatingkey", "Génération de la clé privée..."},
    {"crypto_rsastore_generatingkeydone", "terminé"},
  };

  PLAT_MESSAGE_TABLES(cryptoTables, en, de, es, fr);

  // Must stay below cryptoTables: variables of one source file are initialised in order of
  // definition.
  const bool registered = (crypto::registerTranslations(), true);

}

namespace crypto {

  void registerTranslations() { cryptoTables.registerOnce(); }

}
