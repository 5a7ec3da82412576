#pragma once
// The table's emoticons and chat (scene 18, left-side popup, table play): six emotion
// sets on two pages of three tabs, nine emotions of the chosen set, and a chat line.
//
// The chosen set is the setting "emotion_index". Set 0 is every player's; sets 1 to 5
// need their emoticon pack (EmotionSetOwned, the rule the server judges by too): without
// it the nine emotions are shown locked and do nothing. An emotion goes out as 209 (set,
// number), a chat line of 1 to 253 bytes of valid UTF-8 as 208; both close the popup.
//
// The table shows it with its emoticon button.
//
// Main thread only.
#include <string>

#include "scenes/GameScene.h"

class VXScene_table_emotion : public GameScene {
 public:
  enum Control { kPrev = 1, kNext, kTab0, kTab1, kTab2, kChat = 10, kSend, kEmotionGrid };
  static constexpr int kEmotions = 9;
  static constexpr int kChatChars = 120;

  VXScene_table_emotion();

  // True when `text` may go out as a chat line (1 to 253 bytes of valid UTF-8).
  static bool ChatSendable(const char* text);
  // The set shown (the setting) and whether its emotions are usable.
  int Set() const { return m_set; }
  bool Unlocked() const;
  int Page() const { return m_page; }
  // The emotion cell under (x, y), -1 for none.
  static int EmotionAt(int x, int y);
  // Sends emotion `number` of the shown set; true when 209 went out.
  bool SendEmotion(int number);
  // Sends the chat field's text; true when 208 went out.
  bool SendChat();

  void OnCellClick(int grid, int cell) override;

 protected:
  int BuildWidgets() override;
  void DrawScene() override;
  void OnClick(int id) override;
  void OnShown() override;

 private:
  void SelectSet(int set);
  void RefreshTabs();

  int m_set = 0;
  int m_page = 0;
};
