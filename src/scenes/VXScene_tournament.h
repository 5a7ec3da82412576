#pragma once
// The tournament lists (scene 19, full screen, lobby): scheduled events (tab 0) and
// sit-and-go events (tab 1), one sideways list of tournament cards (VXButton_tm) each,
// with the buttons close, buy chips, buy rubies, rules page, missions and tournament
// ranking, the player's balances and the progress of the tournament missions (sit-and-go
// and scheduled games played), drawn as the room list draws its own.
//
// Opening asks for the list (170, its answer to the request's handler);
// pushed records (199, kept by the lobby in GameSharedData::m_tournament_update and
// announced with kChangeTournamentRecord) change one card: a record no longer open or
// seating takes its card out and the cards close the gap without the list scrolling
// back; an open or seating one replaces its card or is appended. Three cards fill the
// view; each further card makes the list scroll by one card (370 units). A tap on a card
// opens the details popup (scene 20) with its record, and a push for the tournament it
// shows refreshes it.
//
// The lobby shows it with its tournament buttons (Show_Scene (kSceneTournament, tab)); a
// change of tab is told to the lobby, which reopens the list there.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "modes/LobbyTopBar.h"
#include "scenes/GameScene.h"
#include "scenes/VXMissionBars.h"
#include "ui/GLAnimationSet.h"
#include "scenes/VXTournamentBoard.h"

class VXScene_tournament : public GameScene {
 public:
  enum Control {
    kTabMtt = 1,
    kTabSng,
    kBuyChips,
    kBuyRubies,
    kRules,
    kMissions,
    kRanking,
    kList0 = 10,  // list of tab 0, then tab 1
    kTitleText = 20,
  };
  static constexpr int kCardStartX = 28;

  VXScene_tournament();

  const VXTournamentBoard& Board() const { return m_board; }
  const VXMissionBars& Missions() const { return m_missions; }
  int Tab() const { return m_tab; }
  void SelectTab(int tab);
  // The answer to the 170 the opening sends.
  void OnList(Packet& reply);
  // One changed record (a push).
  void ApplyRecord(const VXType_tournament_info& record);
  // The registrations changed (a registration or a cancel went through).
  void RefreshRegistered();

 public:
  void OnInvalidate(int reason) override;
  bool OnSubject(bool showing) override;

 protected:
  int BuildWidgets() override;
  void DrawScene() override;
  void OnClick(int id) override;
  void OnRowClick(int list, int index) override;
  void OnShown() override;
  void OnOpened() override;
  void OnHidden() override;

 private:
  // Rebuilds the cards of list `slot` from the board; with `keep_offset` the list stays
  // where it was scrolled to (as far as it still reaches).
  void FillList(int slot, bool keep_offset);

  VXTournamentBoard m_board;
  VXMissionBars m_missions;  // the progress of the tournament games' missions
  GLAnimationSet m_decoration;  // the trophy, running while the list is open
  int m_tab = 0;
  BalanceTexts m_balances;  // the balances last drawn (logged when they change)
};
