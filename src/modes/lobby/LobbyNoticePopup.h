#pragma once
#include <cstdint>

#include "ui/EventCtrlGroup.h"
#include "ui/GLButtonImage.h"
#include "ui/ZBEventCtrl.h"

// The lobby's own notice popup: after a master login the server tells what waits in
// the mailbox (the notice count, message 139: unread mail and unclaimed gifts), and the
// lobby shows it once on a panel over itself: a title, the two counts, a button that
// opens the messages page and a close button. The lobby keeps the popup's state
// (`popup_state`: 0 closed, 1 open, 2 closing, and `popup_time`) and hands it the
// pointer first while it is open; this class draws the panel through its fade and
// reports its two buttons.
//
// Threads: main thread only, like the lobby that owns it.
class LobbyNoticePopup : public ZBEventReceiver {
 public:
  static constexpr uint32_t kFadeMs = 250;
  // The panel (popup_h.png, 712 x 300), its close button and its messages button.
  static constexpr int kLeft = 284, kTop = 210, kRight = 996, kBottom = 510;
  static constexpr int kCloseX = 900, kCloseY = 200;
  static constexpr int kOpenX = 522, kOpenY = 410;

  enum Choice { kNone = 0, kClosed = 1, kOpenMessages = 2 };

  // Binds the shared pictures and makes the buttons; 0 when a picture is missing.
  int Load();
  void Release();
  bool Loaded() const { return m_loaded != 0; }

  // The counts shown (negative counts from the wire show as 0).
  void SetCounts(int32_t mail, int32_t gifts);
  int32_t Mail() const { return m_mail; }
  int32_t Gifts() const { return m_gifts; }

  // Draws the panel `progress` (0..1) of the way through its fade in, or out when
  // `closing`.
  void Draw(float progress, bool closing);
  // Pointer events: every event is taken while the popup is open (returns 1).
  int OnTouchDown(int button, int x, int y);
  int OnTouchUp(int button, int x, int y);
  int OnTouchMove(int button, int x, int y);
  int OnWheel(int delta, int x, int y);

  // The button pressed since the last call (kNone when none); reading clears it.
  Choice TakeChoice() {
    const Choice c = m_choice;
    m_choice = kNone;
    return c;
  }

  GLButtonImage close_button;
  GLButtonImage open_button;

 private:
  void OnEvent(ZBEventCtrl* sender) override;
  // A button's click, by the choice it reports (its id).
  void OnClick(int id);

  EventCtrlGroup m_group;
  class GLTexture* m_panel = nullptr;
  int32_t m_loaded = 0;
  int32_t m_mail = 0;
  int32_t m_gifts = 0;
  char m_lines[2][64] = {};
  // The message table's generation the label and the lines were made at.
  int m_generation = 0;
  Choice m_choice = kNone;
  // Makes the button's label and the two lines from the message table.
  void MakeTexts();
};
