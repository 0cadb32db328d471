#include "libs/vwr/CDesktop.h"

#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

namespace vwr {

  void CDesktop::updateDone() {
    if (session && session->conn) session->conn->updateDone();
  }

}
