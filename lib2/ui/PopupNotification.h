#ifndef LIB2_UI_POPUPNOTIFICATION_H
#define LIB2_UI_POPUPNOTIFICATION_H

namespace ui {

  // One pop-up notification as the manager that stacks them sees it.
  class PopupNotification {
  public:
    // The manager that places the open pop-ups.
    class Stack {
    public:
      virtual ~Stack() {}
      // Places the pop-up (move) among the others.
      virtual void add(PopupNotification* popup) = 0;
      // Nothing when it is not there.
      virtual void remove(PopupNotification* popup) = 0;
    };

    virtual ~PopupNotification() {}
    virtual void size(int* width, int* height) = 0;
    // Top-left position on the screen; the pop-up shows itself there.
    virtual void move(int x, int y) = 0;

    // The process's stack, installed at start-up; null leaves pop-ups
    // where they are.
    static void setStack(Stack* stack);
    static Stack* stack();
  };

}

#endif
