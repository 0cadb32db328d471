#ifndef LIB2_MUI_MESSAGECATALOGUE_H
#define LIB2_MUI_MESSAGECATALOGUE_H

namespace mui {

  // Registers the dialog framework's texts ("mui_" keys) once, however
  // many registrars are made; every source file that shows them holds one.
  class MessageCatalogue {
  public:
    MessageCatalogue();
  };

}

#endif
