#pragma once
// The round history (scene 23, popup, lobby and table): the account's last rounds,
// newest first (date, room, result). Choosing one opens its replay on a small table
// (every seat's hand and melds, the pile) stepped forward and back with the buttons or
// the Left and Right arrow keys, each step named in a line of text; the last step shows
// the hands shown at the end of the round (wrapped on two lines, Thai between words). "List" goes back to the rounds.
//
// The rounds are read from the account's history file each time the scene is shown
// (the table writes it when a round ends); the card sheet is loaded while the scene is
// shown and released when it hides.
//
// Main thread only.
#include <string>
#include <vector>

#include "app/RoundHistory.h"
#include "scenes/GameScene.h"

class GLTexture;

class VXScene_history : public GameScene {
 public:
  enum Control { kRounds = 1, kPrev, kNext, kBack, kTitleText, kEmptyText, kStepText, kRoundText, kStepText2 };
  // The virtual key codes of the arrow keys that step the replay.
  static constexpr int kKeyLeft = 37, kKeyRight = 39;

  VXScene_history();
  ~VXScene_history() override;

  int Update() override;
  int OnKeyDown(int key) override;

  const std::vector<round_history::Round>& Rounds() const { return m_rounds; }
  // The round being replayed (index into Rounds), -1 on the list.
  int Replaying() const { return m_open; }
  int Step() const { return m_step; }
  const round_history::TableState& State() const { return m_state; }

  // The texts of a round and of a step, in the loaded edition.
  static std::string RoomText(const round_history::Round& r);
  static std::string ResultText(const round_history::Round& r);
  static std::string StepText(const round_history::Round& r, int step);
  static std::string CardName(int code);

 protected:
  int BuildWidgets() override;
  void OnShown() override;
  void OnHidden() override;
  void OnClick(int id) override;
  void OnRowClick(int list, int index) override;
  void DrawScene() override;

 private:
  void ShowList();
  void OpenReplay(int index);
  void GoTo(int step);
  void SetPage(bool replay);
  void SetLabels();

  std::vector<round_history::Round> m_rounds;  // newest first
  int m_open = -1;
  int m_step = 0;
  round_history::TableState m_state;
  GLTexture* m_cards = nullptr;
  int m_labels_generation = -1;
};
