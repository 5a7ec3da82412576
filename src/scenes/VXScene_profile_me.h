#pragma once
// The player's own profile (scene 4, right-side popup, lobby and table play): picture,
// level, balances, the statistics the server keeps (experience, games, wins, dark knocks,
// dark colour knocks, likes) and the items held with what is left of each: uses, days,
// or unlimited. "View all" opens the items scene, "buy items" the shop.
//
// The texts are made from the account block whenever the popup is shown or the account
// changed (OnInvalidate), never per frame.
//
// Main thread only.
#include <string>
#include <vector>

#include "scenes/GameScene.h"

class VXScene_profile_me : public GameScene {
 public:
  enum Control {
    kViewAll = 1, kBuy,
    kNameText, kLevelText, kMoneyText,
    kStatText0 = 10,  // kStatText0 + line, six lines
    kItemText0 = 20,  // kItemText0 + line, five lines
  };
  static constexpr size_t kStatLines = 6, kItemLines = 5;

  VXScene_profile_me();

  // The lines drawn: statistics first, then one line per item held.
  const std::vector<std::string>& StatLines() const { return m_stats; }
  const std::vector<std::string>& ItemLines() const { return m_items; }
  // Makes the texts from the shared account block at calendar time `now` (seconds).
  void Refresh(int64_t now);
  void OnInvalidate(int) override;

 protected:
  void DrawScene() override;
  void OnClick(int id) override;
  void OnShown() override;

 private:
  std::string m_id, m_name, m_level, m_money;
  std::vector<std::string> m_stats;
  std::vector<std::string> m_items;
};
