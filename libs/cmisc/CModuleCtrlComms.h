#ifndef LIBS_CMISC_CMODULECTRLCOMMS_H
#define LIBS_CMISC_CMODULECTRLCOMMS_H

#include "libs/vwr/CModule.h"

#include <memory>

namespace vwr { class CtrlCommsListener; }

namespace cmisc {

  // The session's end of the control pipe: the first session of a process
  // listens on the process's socket and hands every connection of the same
  // user to the session's control channel; later ones log why they do not.
  class CModuleCtrlComms : public vwr::CModule {
  public:
    explicit CModuleCtrlComms(vwr::CSession* session);
    ~CModuleCtrlComms() override;

    bool isListening() const;

  private:
    std::unique_ptr<vwr::CtrlCommsListener> listener;
  };

}

#endif
