/*
 * Defines the fixed scene table as a constexpr array, one row per scene id, built from small
 * helpers that set a row's popup kind and bounds, factory, banner place, hosting modes and
 * construction order. Static assertions check at compile time that the rows agree with
 * IsFullScreenScene, that every row is filled, that each mode's layer order lists exactly the
 * scenes it hosts, and that built_after chains end. The construction order is sorted once at
 * compile time, and it and the rows are read through SceneInfo and SceneCreateOrder.
 */
#include "scenes/GameSceneTable.h"

#include <new>

#include "modes/GameSceneLayer.h"

#include "scenes/VXScene_coupon.h"
#include "scenes/VXScene_day_bonus.h"
#include "scenes/VXScene_friend.h"
#include "scenes/VXScene_game.h"
#include "scenes/VXScene_history.h"
#include "scenes/VXScene_item_buy.h"
#include "scenes/VXScene_item_me.h"
#include "scenes/VXScene_mission.h"
#include "scenes/VXScene_play_tournament.h"
#include "scenes/VXScene_prize_info.h"
#include "scenes/VXScene_profile_me.h"
#include "scenes/VXScene_profile_player.h"
#include "scenes/VXScene_ranking.h"
#include "scenes/VXScene_send_gift.h"
#include "scenes/VXScene_regist.h"
#include "scenes/VXScene_setting_main.h"
#include "scenes/VXScene_setting_play.h"
#include "scenes/VXScene_shop.h"
#include "scenes/VXScene_sms_view.h"
#include "scenes/VXScene_table_emotion.h"
#include "scenes/VXScene_table_shop.h"
#include "scenes/VXScene_tournament.h"
#include "scenes/VXScene_tournament_info.h"
#include "scenes/VXScene_tournament_ranking.h"
#include "web/GameWebContent.h"

namespace {

// Each row's factory is one instantiation; with std::nothrow a failed allocation yields null,
// which the scene manager leaves as an empty slot.
template <class S>
GameScene* Make() {
  return new (std::nothrow) S();
}

// A full-screen row: opaque is 1 and it has no popup area, so the four bounds stay 0;
// banner_place, hosts and built_after keep their member defaults.
constexpr GameSceneInfo kFull(const char* name, GameSceneFactory make = nullptr) {
  return {name, 1, 0, 0, 0, 0, 0, make};
}
constexpr GameSceneInfo kPopupNoArea(const char* name, GameSceneFactory make = nullptr) {
  return {name, 0, 0, 0, 0, 0, 0, make};
}
// A popup whose area is the inclusive rectangle l..r by t..b, tested by InPopupArea, e.g.
// 660..1280 by 0..720 for the right-hand panels.
constexpr GameSceneInfo kPopup(const char* name, int l, int t, int r, int b, GameSceneFactory make = nullptr) {
  return {name, 0, 1, l, t, r, b, make};
}

// A row whose scene shows the web content's banners of `place` over itself.
constexpr GameSceneInfo WithBanners(GameSceneInfo row, int place) {
  row.banner_place = place;
  return row;
}

// The modes whose layers hold the scene (SceneHost bits).
constexpr GameSceneInfo In(unsigned hosts, GameSceneInfo row) {
  row.hosts = hosts;
  return row;
}

// A scene constructed right after scene `id` rather than in id order.
constexpr GameSceneInfo BuiltAfter(int id, GameSceneInfo row) {
  row.built_after = id;
  return row;
}

// Bits 2 and 4 together, i.e. 6: the scene sits in both the lobby's and the play mode's layers.
constexpr unsigned kLobbyAndPlay = kHostLobby | kHostPlay;

// Rows go in id order, since the index is the id. A row left out would take member defaults with a
// null class_name and hosts 0, which EveryRowFilled rejects.
constexpr GameSceneInfo kScenes[kSceneCount] = {
    In(kHostLogin, kFull("VXScene_regist", &Make<VXScene_regist>)),
    In(kHostLobby, kPopupNoArea("VXScene_day_bonus", &Make<VXScene_day_bonus>)),
    In(kHostLobby, kPopup("VXScene_setting_main", 660, 0, 1280, 720, &Make<VXScene_setting_main>)),
    In(kHostPlay, BuiltAfter(kSceneGame, kPopup("VXScene_setting_play", 660, 0, 1280, 720, &Make<VXScene_setting_play>))),
    In(kLobbyAndPlay, kPopup("VXScene_profile_me", 660, 0, 1280, 720, &Make<VXScene_profile_me>)),
    In(kLobbyAndPlay, kPopup("VXScene_profile_player", 660, 0, 1280, 720, &Make<VXScene_profile_player>)),
    In(kHostLobby, BuiltAfter(kSceneItemMe, kFull("VXScene_mission", &Make<VXScene_mission>))),
    In(kLobbyAndPlay, BuiltAfter(kSceneCoupon, kPopup("VXScene_item_me", 184, 31, 1096, 689, &Make<VXScene_item_me>))),
    In(kHostLobby, BuiltAfter(kSceneProfilePlayer, kPopup("VXScene_coupon", 283, 134, 996, 590, &Make<VXScene_coupon>))),
    In(kHostLobby, kFull("VXScene_ranking", &Make<VXScene_ranking>)),
    In(kHostLobby, kFull("VXScene_tournament_ranking", &Make<VXScene_tournament_ranking>)),
    In(kHostLobby, kFull("VXScene_friend", &Make<VXScene_friend>)),
    In(kHostLobby, kPopup("VXScene_sms_view", 184, 31, 1096, 689, &Make<VXScene_sms_view>)),
    In(kLobbyAndPlay, kPopup("VXScene_send_gift", 184, 31, 1096, 689, &Make<VXScene_send_gift>)),
    In(kLobbyAndPlay, WithBanners(kFull("VXScene_shop", &Make<VXScene_shop>), kPlaceShop)),
    In(kLobbyAndPlay, kPopup("VXScene_item_buy", 283, 134, 996, 590, &Make<VXScene_item_buy>)),
    In(kHostLobby, WithBanners(kFull("VXScene_game", &Make<VXScene_game>), kPlaceRoomList)),
    In(kHostPlay, BuiltAfter(kSceneTableEmotion, kPopup("VXScene_table_shop", 0, 0, 620, 720, &Make<VXScene_table_shop>))),
    In(kHostPlay, BuiltAfter(kSceneSettingPlay, kPopup("VXScene_table_emotion", 0, 0, 620, 720, &Make<VXScene_table_emotion>))),
    In(kHostLobby, WithBanners(kFull("VXScene_tournament", &Make<VXScene_tournament>), kPlaceTournamentList)),
    In(kHostLobby, kPopup("VXScene_tournament_info", 660, 0, 1280, 720, &Make<VXScene_tournament_info>)),
    In(kHostLobby, kPopup("VXScene_prize_info", 286, 132, 998, 589, &Make<VXScene_prize_info>)),
    In(kHostPlay, WithBanners(kPopupNoArea("VXScene_play_tournament", &Make<VXScene_play_tournament>), kPlaceTableTournament)),
    In(kLobbyAndPlay, kPopup("VXScene_history", 184, 31, 1096, 689, &Make<VXScene_history>)),
};

// Rows with a non-zero opaque must be exactly the ids that IsFullScreenScene reports, so the two
// sources cannot drift apart.
constexpr bool TableAgreesOnFullScreen() {
  for (int id = 0; id < kSceneCount; ++id)
    if ((kScenes[id].opaque != 0) != IsFullScreenScene(id)) return false;
  return true;
}
static_assert(TableAgreesOnFullScreen(), "the table's full-screen rows and IsFullScreenScene disagree");

// (The factory is not compared with null here: a position-independent build cannot take
// a template function's address as a constant. The scene manager's test builds every row.)
constexpr bool EveryRowFilled() {
  for (const GameSceneInfo& row : kScenes)
    if (!row.class_name || row.hosts == 0) return false;
  return true;
}
static_assert(EveryRowFilled(), "every scene id has a row with its class and the modes that host it");

// A layer order holds valid ids, each once, and exactly the scenes whose rows name `host`.
template <size_t N>
constexpr bool LayerAgrees(const int (&order)[N], unsigned host) {
  // Marks the ids already met, so a duplicate in the order fails the first loop and a hosted scene
  // missing from it fails the second.
  bool seen[kSceneCount] = {};
  for (int id : order) {
    if (id < 0 || id >= kSceneCount || seen[id] || !(kScenes[id].hosts & host)) return false;
    seen[id] = true;
  }
  for (int id = 0; id < kSceneCount; ++id)
    if ((kScenes[id].hosts & host) && !seen[id]) return false;
  return true;
}
static_assert(LayerAgrees(kLoginSceneOrder, kHostLogin), "kLoginSceneOrder and the rows hosted by the login disagree");
static_assert(LayerAgrees(kLobbySceneOrder, kHostLobby), "kLobbySceneOrder and the rows hosted by the lobby disagree");
static_assert(LayerAgrees(kPlaySceneOrder, kHostPlay), "kPlaySceneOrder and the rows hosted by the table disagree");

// Where a scene stands in the construction: id order, a scene built after another right
// behind it (a chain of them in turn).
constexpr int CreateKey(int id, int depth = 0) {
  const int after = kScenes[id].built_after;
  return after < 0 || depth > kSceneCount ? id * 64 : CreateKey(after, depth + 1) + 1;
}

// Starts from identity order and sorts by CreateKey. Because the sort is stable, two rows built
// after the same scene share a key and keep their id order.
constexpr std::array<int, kSceneCount> MakeCreateOrder() {
  std::array<int, kSceneCount> order{};
  for (int id = 0; id < kSceneCount; ++id) order[id] = id;
  // Insertion sort by key, ties in id order: stable and small.
  for (int i = 1; i < kSceneCount; ++i)
    for (int j = i; j > 0 && CreateKey(order[j - 1]) > CreateKey(order[j]); --j) {
      const int t = order[j];
      order[j] = order[j - 1];
      order[j - 1] = t;
    }
  return order;
}

constexpr bool BuiltAfterValid() {
  for (int id = 0; id < kSceneCount; ++id) {
    const int after = kScenes[id].built_after;
    // Any negative value means none. Only targets past the table or the row itself are rejected
    // here.
    if (after >= kSceneCount || after == id) return false;
    // No cycle: the chain ends within the table.
    int at = id;
    // Follows at most kSceneCount + 1 links. A chain still at a valid id after that has revisited
    // a row, which means there is a cycle.
    for (int step = 0; step <= kSceneCount && at >= 0; ++step) at = kScenes[at].built_after;
    if (at >= 0) return false;
  }
  return true;
}
static_assert(BuiltAfterValid(), "a row is built after a scene that is not in the table, or after itself");

// Evaluated at compile time, so the sorted order costs nothing at start-up.
constexpr std::array<int, kSceneCount> kCreateOrder = MakeCreateOrder();

}  // namespace

// Returns null for any id outside 0 to kSceneCount - 1 instead of indexing past the table.
const GameSceneInfo* SceneInfo(int id) { return IsSceneId(id) ? &kScenes[id] : nullptr; }

const std::array<int, kSceneCount>& SceneCreateOrder() { return kCreateOrder; }
