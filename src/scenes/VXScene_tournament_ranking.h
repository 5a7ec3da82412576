#pragma once
// Results of finished tournaments (scene 10, full screen, lobby): a menu of the finished
// tournaments on the left and the selected one's ranking on the right, under the header
// "Tournament Ranking" and the player's own place ("My Ranking %d" for places 1 to 50,
// "My Ranking [50+]" otherwise).
//
// Opening asks for the finished tournaments (170 in its ranking form, a service
// exchange) only when more than five minutes passed since the last time it asked; the
// first one is then selected and its ranking asked for (171). Tapping a menu entry
// selects it and asks for its ranking.
//
// The tournament list shows it with its ranking button.
//
// Main thread only.
#include <string>
#include <vector>

#include "scenes/GameScene.h"
#include "scenes/VXSItem_tm_rank.h"

class VXScene_tournament_ranking : public GameScene {
 public:
  enum Control { kMenu = 1, kPlaces, kTitleText, kPlaceText };
  static constexpr uint32_t kRefreshMs = 300000;

  VXScene_tournament_ranking();

  const std::vector<VXType_tournament_info>& Finished() const { return m_finished; }
  const std::vector<VXTournamentPlace>& Places() const { return m_places; }
  int Selected() const { return m_selected; }
  const std::string& PlaceText() const { return m_place_text; }
  void Select(int index);
  // "My Ranking %d" / "My Ranking [50+]" for the own account among `places`.
  static std::string PlaceTextOf(const std::vector<VXTournamentPlace>& places, const std::string& own_account);

 protected:
  int BuildWidgets() override;
  void OnRowClick(int list, int index) override;
  void OnOpened() override;

 private:
  void OnFinished(Packet& reply);
  void OnRanking(Packet& reply);

  std::vector<VXType_tournament_info> m_finished;
  std::vector<VXTournamentPlace> m_places;
  int m_selected = -1;
  uint32_t m_asked = 0;  // tick of the last request for the finished tournaments (0: never)
  bool m_asked_once = false;
  std::string m_place_text;
};
