#pragma once
// The table shop (scene 17, a side popup in table play): the items that can be bought
// during a game, in two tabs: popular (the game items 5, 0, 2, 3, 4) and all (6-22).
// A tap on an item follows the shop's rule (balances checked, then the purchase popup).
// Opened by the table's shop button (Show_Scene (17)); a purchase refreshes it.
//
// Main thread only.
#include "scenes/GameScene.h"

class VXScene_table_shop : public GameScene {
 public:
  enum Control { kRows = 1, kPopular, kAll };
  static constexpr int kPagePopular = 0, kPageAll = 1;

  VXScene_table_shop();

  // Rebuilds page `page` (-1 keeps the current one; 0 popular, 1 all).
  void SetIndex(int page);
  int Page() const { return m_page; }

  void OnInvalidate(int reason) override;

 protected:
  void DrawOverWidgets() override;
  void OnClick(int id) override;
  void OnRowClick(int list, int index) override;
  void OnShown() override;

 private:
  int m_page = kPagePopular;
};
