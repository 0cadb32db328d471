#ifndef LIB2_MUI_TX_MUBACKENDS_H
#define LIB2_MUI_TX_MUBACKENDS_H

namespace mui {

  // Fills the dialog model's fifteen factory hooks: the window back-end's
  // dialogs, superboxes and auto-hiders, the widget back-end's elements.
  void installBackends();

}

#endif
