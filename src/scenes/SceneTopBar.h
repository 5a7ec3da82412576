#pragma once
// The lobby's top bar in a scene that shows it again (the room list, the tournament
// list): its three buttons as layout rows with the scene's ids, and the shop's page each
// buy button opens. The places and pages are the lobby's
// (modes/LobbyTopBar.h); the rules button's page is the scene's own. Main thread only.
#include <array>

#include "modes/LobbyTopBar.h"
#include "scenes/SceneLayout.h"

struct SceneTopBar {
  int buy_chips, buy_rubies, rules;

  constexpr std::array<SceneWidget, 3> Buttons() const {
    using B = LobbyTopBar;
    return {Button(buy_chips, B::kBuyChips.image, B::kBuyChips.x, B::kBuyChips.y),
            Button(buy_rubies, B::kBuyRubies.image, B::kBuyRubies.x, B::kBuyRubies.y),
            Button(rules, B::kRules.image, B::kRules.x, B::kRules.y)};
  }
  // The shop's page buy button `id` opens, -1 when `id` is not a buy button.
  constexpr int ShopPage(int id) const {
    if (id == buy_chips) return LobbyTopBar::kChipsPage;
    if (id == buy_rubies) return LobbyTopBar::kRubiesPage;
    return -1;
  }
};
