#include "scenes/GameSceneTable.h"

#include <new>

#include "scenes/VXScene_coupon.h"
#include "scenes/VXScene_day_bonus.h"
#include "scenes/VXScene_friend.h"
#include "scenes/VXScene_game.h"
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

template <class S>
GameScene* Make() {
  return new (std::nothrow) S();
}

constexpr GameSceneInfo kFull(const char* name, GameSceneFactory make = nullptr) {
  return {name, 1, 0, 0, 0, 0, 0, make};
}
constexpr GameSceneInfo kPopupNoArea(const char* name, GameSceneFactory make = nullptr) {
  return {name, 0, 0, 0, 0, 0, 0, make};
}
constexpr GameSceneInfo kPopup(const char* name, int l, int t, int r, int b, GameSceneFactory make = nullptr) {
  return {name, 0, 1, l, t, r, b, make};
}

// A row whose scene shows the web content's banners of `place` over itself.
constexpr GameSceneInfo WithBanners(GameSceneInfo row, int place) {
  row.banner_place = place;
  return row;
}

constexpr GameSceneInfo kScenes[kSceneCount] = {
    kFull("VXScene_regist", &Make<VXScene_regist>),
    kPopupNoArea("VXScene_day_bonus", &Make<VXScene_day_bonus>),
    kPopup("VXScene_setting_main", 660, 0, 1280, 720, &Make<VXScene_setting_main>),
    kPopup("VXScene_setting_play", 660, 0, 1280, 720, &Make<VXScene_setting_play>),
    kPopup("VXScene_profile_me", 660, 0, 1280, 720, &Make<VXScene_profile_me>),
    kPopup("VXScene_profile_player", 660, 0, 1280, 720, &Make<VXScene_profile_player>),
    kFull("VXScene_mission", &Make<VXScene_mission>),
    kPopup("VXScene_item_me", 184, 31, 1096, 689, &Make<VXScene_item_me>),
    kPopup("VXScene_coupon", 283, 134, 996, 590, &Make<VXScene_coupon>),
    kFull("VXScene_ranking", &Make<VXScene_ranking>),
    kFull("VXScene_tournament_ranking", &Make<VXScene_tournament_ranking>),
    kFull("VXScene_friend", &Make<VXScene_friend>),
    kPopup("VXScene_sms_view", 184, 31, 1096, 689, &Make<VXScene_sms_view>),
    kPopup("VXScene_send_gift", 184, 31, 1096, 689, &Make<VXScene_send_gift>),
    WithBanners(kFull("VXScene_shop", &Make<VXScene_shop>), kPlaceShop),
    kPopup("VXScene_item_buy", 283, 134, 996, 590, &Make<VXScene_item_buy>),
    WithBanners(kFull("VXScene_game", &Make<VXScene_game>), kPlaceRoomList),
    kPopup("VXScene_table_shop", 0, 0, 620, 720, &Make<VXScene_table_shop>),
    kPopup("VXScene_table_emotion", 0, 0, 620, 720, &Make<VXScene_table_emotion>),
    WithBanners(kFull("VXScene_tournament", &Make<VXScene_tournament>), kPlaceTournamentList),
    kPopup("VXScene_tournament_info", 660, 0, 1280, 720, &Make<VXScene_tournament_info>),
    kPopup("VXScene_prize_info", 286, 132, 998, 589, &Make<VXScene_prize_info>),
    WithBanners(kPopupNoArea("VXScene_play_tournament", &Make<VXScene_play_tournament>), kPlaceTableTournament),
};

constexpr bool TableAgreesOnFullScreen() {
  for (int id = 0; id < kSceneCount; ++id)
    if ((kScenes[id].opaque != 0) != IsFullScreenScene(id)) return false;
  return true;
}
static_assert(TableAgreesOnFullScreen(), "the table's full-screen rows and IsFullScreenScene disagree");

}  // namespace

const GameSceneInfo* SceneInfo(int id) { return IsSceneId(id) ? &kScenes[id] : nullptr; }
