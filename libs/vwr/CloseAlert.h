#ifndef LIBS_VWR_CLOSEALERT_H
#define LIBS_VWR_CLOSEALERT_H

namespace vwr {

  // Shows why a connection closed. The session's own object acknowledges
  // at once.
  class CloseAlert {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      virtual void alertDone() = 0;
    };
    virtual ~CloseAlert() {}
    virtual void alert(Callback* callback) { callback->alertDone(); }
  };

}

#endif
