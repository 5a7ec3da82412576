#pragma once
// One message (scene 12, popup, lobby): the other party, the date and the whole text,
// which the view asks for (186, a service exchange with this scene's handler) each time
// it opens. For a received message (kind other than 1) the player can reply (platform
// command 9) and, unless the sender is a friend already or was asked already, ask the
// sender to be a friend (189); both close the view.
//
// Shown with its message (ShowWith<kSceneSmsView>). Main thread only.
#include <string>
#include <vector>

#include "net/messages/VXSocialRecords.h"
#include "scenes/GameScene.h"

class VXScene_sms_view : public GameScene {
 public:
  enum Control { kReply = 1, kAddFriend, kPartyText, kDateText };
  // Characters per drawn line of the text.
  static constexpr size_t kLineChars = 44;

  VXScene_sms_view();

  const VXType_mail& Record() const { return m_record; }
  const std::string& Text() const { return m_text; }
  // The text as drawn: split at line breaks and between words, at most kLineChars
  // character cells a line.
  const std::vector<std::string>& Lines() const { return m_lines; }
  // The whole text of a 186 reply's text field (1024 bytes, up to its first zero byte).
  static std::string ReadText(Packet& reply);
  static std::vector<std::string> WrapText(const std::string& text, size_t line_chars);

 protected:
  void OnShown() override;
  void OnClick(int id) override;
  void DrawScene() override;

 private:
  void OnRead(Packet& reply);
  void SetButtons();
  bool Received() const;

  VXType_mail m_record;
  std::string m_text;
  std::vector<std::string> m_lines;
};
