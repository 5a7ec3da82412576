#pragma once
// The ids of the 24 scenes shown over the modes. The id is the scene's slot in the scene
// manager; the modes, the scene manager and the global message handlers all address a
// scene by it.

enum VXSceneId : int {
  kSceneRegist = 0,
  kSceneDayBonus = 1,
  kSceneSettingMain = 2,
  kSceneSettingPlay = 3,
  kSceneProfileMe = 4,
  kSceneProfilePlayer = 5,
  kSceneMission = 6,
  kSceneItemMe = 7,
  kSceneCoupon = 8,
  kSceneRanking = 9,
  kSceneTournamentRanking = 10,
  kSceneFriend = 11,
  kSceneSmsView = 12,
  kSceneSendGift = 13,
  kSceneShop = 14,
  kSceneItemBuy = 15,
  kSceneGame = 16,
  kSceneTableShop = 17,
  kSceneTableEmotion = 18,
  kSceneTournament = 19,
  kSceneTournamentInfo = 20,
  kScenePrizeInfo = 21,
  kScenePlayTournament = 22,
  kSceneHistory = 23,
};

constexpr int kSceneCount = 24;

// The scenes that cover the whole surface (the others are popups over what is under
// them). The scene table checks its rows against this at compile time.
constexpr bool IsFullScreenScene(int id) {
  switch (id) {
    case kSceneRegist: case kSceneMission: case kSceneRanking: case kSceneTournamentRanking:
    case kSceneFriend: case kSceneShop: case kSceneGame: case kSceneTournament:
      return true;
    default:
      return false;
  }
}

// Why global code tells a scene that its data changed (ISceneHooks::Invalidate). The
// scene reads the shared data again; a reason a scene does not know changes nothing.
enum VXSceneChange : int {
  kChangeModel = 0,             // the shared data the scene shows changed: read it again
  kChangeMailList = 1,          // the server announced new mail: the list is stale
  kChangeGiftList = 2,          // the same for the gifts
  kChangeTournamentRecord = 3,  // GameSharedData::m_tournament_update holds a changed tournament
  kChangeOpenTournament = 4,    // show the details of the tournament the player sits in
  kChangeRejoinTable = 5,       // GameSharedData::m_rejoin_room: enter the table held for the player
  kChangeDayBonus = 6,          // the day-bonus record of the login reply arrived
  kChangeContacts = 7,          // the player chose a new contacts file (the invitation page)
};

// The shop's pages other screens open it on, by what they sell. A notice that says the
// chips are short offers the chips page; the mini-game without coupons opens the items
// page, where the coupons are sold.
enum VXShopPage : int {
  kShopPageRubies = 0,
  kShopPageChips = 1,
  kShopPageItems = 2,
};

// Pages of the friend scene that the global handlers reload.
enum VXFriendPage : int {
  kFriendPageMail = 2,
  kFriendPageGifts = 3,
};
