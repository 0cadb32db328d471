/*
 * Holds the product texts in English, German, Spanish and French and hands them to the message
 * catalogue. Each language has its own table of key and text pairs, and all four use the same six
 * keys, so a key added to one belongs in the others too. The tables are bound into productTables,
 * which does nothing visible here until registerTranslations is called.
 */
#include "libs/product/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // One string shared by all four tables, so the notice is the same in every language. The sign is
  // spelled as its two UTF-8 bytes; the space after \xa9 also ends that escape, which would
  // otherwise take in any hex digits that followed.
  const char copyright[] = "Copyright \xc2\xa9 2026 Quennet. All rights reserved.";

  // In product_info_marked_up every language keeps both marked spans, ^1{ around the address and
  // ^2{ around the word for "here", each closed by ^}.
  const plat::Message en[] = {
    {"product_ack_intro", "For third party acknowledgements see:"},
    {"product_copyright", copyright},
    {"product_further_info", "For more information about Zor Viewer, visit the Quennet web site."},
    {"product_info_marked_up",
     "Zor Viewer connects to Zor Server. More information is at ^1{https://www.quennet.example/}^}."
     "\n\nThird-party acknowledgements are listed ^2{here}^}."},
    {"product_patents", "Protected by patents pending."},
    {"product_trademarks", "Zor is a registered trademark of Quennet."},
  };

  // Adjacent literals are joined with nothing between them, so the space that ends "unter " is
  // what separates the word from the marked address.
  const plat::Message de[] = {
    {"product_ack_intro", "Danksagungen von Dritten finden Sie unter:"},
    {"product_copyright", copyright},
    {"product_further_info",
     "Weitere Informationen zu Zor Viewer finden Sie auf der Website von Quennet."},
    {"product_info_marked_up",
     "Zor Viewer stellt Verbindungen zu Zor Server her. Weitere Informationen unter "
     "^1{https://www.quennet.example/}^}.\n\nDanksagungen an Dritte finden Sie ^2{hier}^}."},
    {"product_patents", "Durch angemeldete Patente geschützt."},
    {"product_trademarks", "Zor ist eine eingetragene Marke von Quennet."},
  };

  const plat::Message es[] = {
    {"product_ack_intro", "Para ver los reconocimientos de terceros, consulte:"},
    {"product_copyright", copyright},
    {"product_further_info",
     "Para obtener más información sobre Zor Viewer, visite el sitio web de Quennet."},
    {"product_info_marked_up",
     "Zor Viewer se conecta a Zor Server. Más información en "
     "^1{https://www.quennet.example/}^}.\n\nLos reconocimientos de terceros están ^2{aquí}^}."},
    {"product_patents", "Protegido por patentes en trámite."},
    {"product_trademarks", "Zor es una marca registrada de Quennet."},
  };

  const plat::Message fr[] = {
    {"product_ack_intro",
     "Pour les avis de propriété intellectuelle d'entreprises tierces, voir :"},
    {"product_copyright", copyright},
    {"product_further_info",
     "Pour en savoir plus sur Zor Viewer, consultez le site web de Quennet."},
    {"product_info_marked_up",
     "Zor Viewer se connecte à Zor Server. Plus d'informations sur "
     "^1{https://www.quennet.example/}^}.\n\nLes avis des tiers sont ^2{ici}^}."},
    {"product_patents", "Protégé par des brevets en instance."},
    {"product_trademarks", "Zor est une marque déposée de Quennet."},
  };

  PLAT_MESSAGE_TABLES(productTables, en, de, es, fr);

}

namespace product {

  void registerTranslations() { productTables.registerOnce(); }

}
