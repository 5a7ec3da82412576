#pragma once
// What a scene is about when it is shown: the one typed way to hand a scene its subject
// (the offer the purchase popup sells, the mail the mail view opens, the tournament the
// details popup shows). One line here per scene that takes a subject; `SubjectOf<id>`
// does not compile for a scene without one, and a caller handing the wrong type does not
// compile either.
//
// Handing: `ShowSceneWith<id>(scenes, subject, page)` below (or `GameScene::ShowWith<id>`
// in a scene) hands the subject over and shows the scene; `TellScene<id>` (`Tell<id>`)
// hands it over without showing (a record the scene shows changed). The scene reads it
// with `Subject<id>()` in its `OnSubject (showing)`.
#include <any>

#include "app/GameHooks.h"
#include "app/VXSceneIds.h"

struct VXGiftRecipient;
struct VXProfileTarget;
struct VXShopOffer;
struct VXType_mail;
struct VXType_tournament_info;

template <int Id>
struct SceneSubject;  // no subject

// The other-player profile: the player shown (app/VXProfileTarget.h).
template <>
struct SceneSubject<kSceneProfilePlayer> {
  using Type = VXProfileTarget;
};
// The gift popup: the player the chips go to (app/VXProfileTarget.h).
template <>
struct SceneSubject<kSceneSendGift> {
  using Type = VXGiftRecipient;
};
// The purchase popup: the offer it sells.
template <>
struct SceneSubject<kSceneItemBuy> {
  using Type = VXShopOffer;
};
// The mail view: the message it opens.
template <>
struct SceneSubject<kSceneSmsView> {
  using Type = VXType_mail;
};
// The tournament list: a tournament whose record the player's own request changed.
template <>
struct SceneSubject<kSceneTournament> {
  using Type = VXType_tournament_info;
};
// The tournament details: the tournament shown (told: its record changed).
template <>
struct SceneSubject<kSceneTournamentInfo> {
  using Type = VXType_tournament_info;
};
// The prize table: the tournament whose prizes are listed.
template <>
struct SceneSubject<kScenePrizeInfo> {
  using Type = VXType_tournament_info;
};

template <int Id>
using SubjectOf = typename SceneSubject<Id>::Type;

template <int Id>
void ShowSceneWith(ISceneHooks& scenes, const SubjectOf<Id>& subject, int param = 0) {
  scenes.GiveSubject(Id, std::any(subject), true, param);
}
template <int Id>
void TellScene(ISceneHooks& scenes, const SubjectOf<Id>& subject) {
  scenes.GiveSubject(Id, std::any(subject), false, 0);
}
