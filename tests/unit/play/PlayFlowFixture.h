#pragma once
// A table screen wired to a game logic with fake sessions and recording hooks, and
// builders of the server's table packets, so tests feed real packets to OnPacket.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "media/DXSoundManager.h"
#include "modes/play/GameModePlay.h"
#include "net/messages/VXPlayerAction.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"
#include "unit/app/GameLogicFixture.h"
#include "unit/app/GlobalFakes.h"
#include "unit/app/TempFolders.h"
#include "unit/play/TablePackets.h"

namespace play_testing {

using namespace testing_support;

// The sound slot of a "./snd/" file.
inline int SoundIndex(const char* file) {
  for (int i = 0; i < DXSoundManager::kSlotCount; ++i)
    if (const char* f = DXSoundManager::SlotFile(i); f && std::strcmp(f, file) == 0) return i;
  return -1;
}

// Jobs are kept, not run, so a test sees what was queued for the background.
struct HeldWorkers : IWorkerHooks {
  void QueueJob(std::function<void()> job) override { jobs.push_back(std::move(job)); }
  void Shutdown() override { jobs.clear(); }
  std::vector<std::function<void()>> jobs;
};

class PlayFlowTest : public ::testing::Test {
 public:
  void SetUp() override {
    SetTickSource(&FakeNow);
    SetSleepEnabled(false);
    g_fake_now = 100000;
    logic = std::make_unique<GameLogic>();
    GameHooks h;
    h.notices = &notices;
    h.scenes = &scenes;
    h.sound = &sound;
    h.workers = &workers;
    logic->SetHooks(h);
    logic->SetModes(&login, &lobby, &play);
    logic->m_network_state = 1;
    for (int i = 0; i < 4; ++i) logic->m_sessions[i] = sessions[i] = new FakeSession(i);
    data = GameSharedData::Instance();
    data->Load();
    InitLanguageMessages(kLanguageEditionThai);
    std::strncpy(reinterpret_cast<char*>(data->m_user_info), kOwnId, 30);
    play.SetLogic(logic.get());
    // The real animation objects (without pictures): events run them as at a table.
    play.view.BuildAnimations();
    OnGameServer(1);
    logic->ChangeMode(&play, 0, -1);
  }
  void TearDown() override {
    play.Reset(3);
    logic.reset();
    SetTickSource(nullptr);
    SetSleepEnabled(true);
  }

  void OnGameServer(int kind) {
    for (FakeSession* s : sessions) s->connected = s->logged_in = false;
    sessions[kind]->connected = sessions[kind]->logged_in = true;
    logic->m_session_index = kind;
  }
  void Feed(Packet p) { play.OnPacket(&p); }
  std::vector<Packet>& Sent() { return sessions[logic->m_session_index & 3]->sent; }
  int SentCount(uint16_t id) {
    int n = 0;
    for (const Packet& p : Sent()) n += p.id == id;
    return n;
  }
  int Played(const char* file) const {
    int n = 0;
    for (int i : sound.effects) n += i == SoundIndex(file);
    return n;
  }
  // A waiting table: the own account on `own_seat`, hosted by `host`, with others on
  // the given seats (ready flags as given).
  void SeatTable(int own_seat, int host, std::vector<std::pair<int, int>> others, int own_ready = 0) {
    std::vector<SeatSpec> seats;
    seats.push_back({own_seat, MakePlayer(kOwnId, own_seat, own_ready, {})});
    for (auto [seat, ready] : others) seats.push_back({seat, MakePlayer(("bot" + std::to_string(seat)).c_str(), seat, ready, {})});
    Feed(TableInfo(0, Status(1, host, -1), std::move(seats)));
  }
  // A round in progress: own seat 0 with `hand`, bots on seats 1 to 3, turn of `turn_seat`.
  void StartRound(std::initializer_list<int> hand, int turn_seat = 0, std::initializer_list<int> pile = {40, 41}) {
    if (!play.model.table_ready) SeatTable(0, 0, {{1, 1}, {2, 1}, {3, 1}});
    std::vector<SeatSpec> seats;
    seats.push_back({0, MakePlayer(kOwnId, 0, 2, hand)});
    for (int s = 1; s < 4; ++s) seats.push_back({s, MakePlayer(("bot" + std::to_string(s)).c_str(), s, 2, {1, 2, 3})});
    Feed(GameStart(Status(2, 0, turn_seat), std::move(seats), pile));
  }

  TempFolders folders;
  NoticeRecorder notices;
  SceneRecorder scenes;
  RecordingSound sound;
  HeldWorkers workers;
  RecordingMode login{GameMode::kModeLogin, "login"};
  RecordingMode lobby{GameMode::kModeLobby, "lobby"};
  std::unique_ptr<GameLogic> logic;
  FakeSession* sessions[4] = {};
  GameSharedData* data = nullptr;
  GameModePlay play;
};

}  // namespace play_testing
