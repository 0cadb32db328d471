#ifndef LIBS_CMISC_CMODULERECONNECTOR_H
#define LIBS_CMISC_CMODULERECONNECTOR_H

#include "lib1/plat/Timer.h"
#include "lib2/qnutil/Animation.h"
#include "libs/rfb/InputFilter.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/Reconnector.h"

#include <cstdint>
#include <functional>

namespace rfb { class RenderingHandler; }

namespace cmisc {

  // Takes over the close of an established connection lost for a reason
  // that may pass: dims the last picture behind a spinner and starts the
  // session again after 1, 2, 3 ... seconds, for up to 20 minutes after the
  // loss. Releasing button 1 while it waits retries at once.
  class CModuleReconnector : public vwr::CModule,
                             public vwr::Reconnector,
                             public rfb::InputFilter,
                             public plat::Timer::Callback {
  public:
    // Throws plat::Exception when a spinner frame is not embedded.
    explicit CModuleReconnector(vwr::CSession* session);
    ~CModuleReconnector() override;

    void initDone() override;
    bool connectionLost() override;
    void pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) override;
    bool timerExpired(plat::Timer* timer) override;

    // Dims area of the target's buffer (colour-mapped ones go black),
    // starts the spinner in its centre and writes the texts below it.
    void drawOverlay(rfb::RenderingHandler* target, const rfb::Rect& area, const char* reason);

    // Monotonic 100 ns ticks; tests put their own clock here.
    std::function<int64_t()> clock;
    plat::Timer attemptTimer;
    int delayMs;
    qnutil::Animation spinner;

  private:
    int64_t shortLivedUntil;
    int64_t giveUpAt;
    bool button1Down;
  };

}

#endif
