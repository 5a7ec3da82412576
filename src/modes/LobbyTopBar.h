#pragma once
// The lobby's top bar, which the room list and the tournament list show again over the
// lobby: the buy-chips, buy-rubies and rules buttons (their shared pictures and top-left
// corners), the shop pages the two buy buttons open, and the balance texts beside them.
// Where each screen's rules button leads is its own (the lobby's local page, the lists'
// web pages).
//
// Kept in the modes library, under the scenes: the lobby lays its buttons out from it and
// the scenes their layout rows (scenes/SceneLayout.h: TopBarButtons). Main thread only.
#include <cstdint>
#include <string>

#include "framework/StringUtil.h"

struct LobbyTopBar {
  struct Place {
    const char* image;  // of the shared set
    int x, y;
  };
  static constexpr Place kBuyChips{"btn_add_c.png", 651, 8};
  static constexpr Place kBuyRubies{"btn_add_c.png", 858, 8};
  static constexpr Place kRules{"btn_help_c.png", 1088, 8};
  // The shop's pages the buy buttons open (rubies: the card top-up).
  static constexpr int kChipsPage = 1;
  static constexpr int kRubiesPage = 0;
};

// The two balances as grouped numbers, made again only when a balance changed, so that
// no text is made per frame.
class BalanceTexts {
 public:
  // True when either balance changed (the texts were made again).
  bool Update(int64_t chips, int64_t rubies) {
    if (m_made && chips == m_chips && rubies == m_rubies) return false;
    m_made = true;
    m_chips = chips;
    m_rubies = rubies;
    m_chips_text = FormatNumber(chips);
    m_rubies_text = FormatNumber(rubies);
    return true;
  }
  int64_t ChipsValue() const { return m_chips; }
  const std::string& Chips() const { return m_chips_text; }
  const std::string& Rubies() const { return m_rubies_text; }

 private:
  bool m_made = false;
  int64_t m_chips = 0, m_rubies = 0;
  std::string m_chips_text, m_rubies_text;
};
