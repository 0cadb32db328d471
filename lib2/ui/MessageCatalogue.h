#ifndef LIB2_UI_MESSAGECATALOGUE_H
#define LIB2_UI_MESSAGECATALOGUE_H

namespace ui {

  // Registers the ui library's texts ("ui_" keys) once, however many
  // registrars are made; every source file that shows them holds one.
  class MessageCatalogue {
  public:
    MessageCatalogue();
  };

}

#endif
