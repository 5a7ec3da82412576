// What a whole frame costs the machine on a software GL driver: the CPU time of every
// thread of the process (the client's and the rasteriser's), with each frame drained
// (glFinish) inside the measured span, beside the calling thread's own CPU time. Two
// screens that redraw everything each frame: the busy table (four seats, a 16-card own
// hand, 12 melds, a 20-card pile, the turn timer, chat balloons, the action animations,
// particles and an open result panel) and the lobby with its decoration moving.
//
//   build/bench/bench_frame_cpu                  (needs the asset kit in the build folder)
//   LP_NUM_THREADS=0 build/bench/bench_frame_cpu (llvmpipe rasterising on the caller)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/StringUtil.h"
#include "modes/lobby/GameModeLobby.h"
#include "modes/play/GameModePlay.h"
#include "modes/play/TableViewAnimations.h"
#include "render/SharedImageKit.h"

namespace {

double ThreadCpuUs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Every thread of the process, finished ones included.
double ProcessCpuUs() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto us = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
  return us(r.ru_utime) + us(r.ru_stime);
}

texrender::SharedImageKit& Kit() {
  static texrender::SharedImageKit kit;
  if (!kit.loaded) {
    kit.Load();
    InitLanguageMessages(kLanguageEditionThai);
  }
  return kit;
}

// Runs `frame` between begun and drained frames and reports both CPU figures per frame.
void Measure(benchmark::State& state, const std::function<void()>& frame) {
  for (int i = 0; i < 30; ++i) {
    texrender::BeginFrame();
    frame();
  }
  glFinish();
  double process = 0, own = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    const double p0 = ProcessCpuUs(), c0 = ThreadCpuUs();
    texrender::BeginFrame();
    frame();
    glFinish();
    own += ThreadCpuUs() - c0;
    process += ProcessCpuUs() - p0;
    ++frames;
  }
  const double n = frames ? static_cast<double>(frames) : 1.0;
  state.counters["process_cpu_us"] = process / n;
  state.counters["client_thread_cpu_us"] = own / n;
}

VXType_card* NewCard(int code) {
  auto* c = new VXType_card();
  c->code = code;
  return c;
}

void BuildTable(GameModePlay& play, std::vector<VXType_card*>& picked) {
  play.view.SetLayout(0);
  play.model.my_seat = 0;
  play.model.room.SetTableState(2);
  play.model.room.SetTurnSeconds(20);
  play.model.stock_used = 29;
  play.model.turn.SetTurnSeat(0);
  play.model.turn.SetHostSeat(1);
  play.model.turn.SetMission(100);
  const char* names[4] = {"Own seat", "Somchai", "Malee", "Niran"};
  for (int s = 0; s < 4; ++s) {
    auto* p = new GameVXPlayer();
    std::snprintf(reinterpret_cast<char*>(p->profile), 30, "NV%08d", s + 1);
    CopyFixedText(reinterpret_cast<char*>(p->profile + 30), 50, names[s]);
    int32_t character = s * 3;
    std::memcpy(p->profile + 108, &character, 4);
    p->seat.SetSeat(s);
    p->seat.SetReady(2);
    p->status = s + 1;
    play.model.players[s] = p;
    p->seat.SetTurnStart(GetTickMs());
    p->seat.SetFirstCounter(4, 1);
    p->seat.SetFirstCounter(5, 1);
    p->seat.SetSecondCounter(2, 1);
    for (int i = 0; i < (s == 0 ? 13 : 9); ++i) p->hand.Add_Card(NewCard((s * 11 + i) % 52));
    for (int m = 0; m < 3; ++m) {
      GameVXCardDeck* meld = p->Add_Meld(3);
      for (int k = 0; k < 3 + m; ++k) {
        VXType_card* c = NewCard((m + 3 * s) % 13 + 13 * (k % 4));
        c->owner_seat = k == 3 ? (s + 1) % 4 : s;
        meld->Add_Card(c);
      }
    }
    std::snprintf(play.view.chat_text[s], sizeof(play.view.chat_text[s]), "hello from seat %d", s);
  }
  for (int k = 0; k < 3; ++k) {
    picked.push_back(NewCard(40 + k));
    play.model.players[0]->pickup.Add_Card(picked.back());
  }
  play.model.players[0]->hand.At(2)->selected = 1;
  play.model.players[0]->hand.At(5)->usable = 1;
  for (int i = 0; i < 20; ++i) play.model.pile.Add_Card(NewCard((i * 7) % 52));
  play.view.panel_state[1] = 1;
  play.pointer_x = 700;
  play.pointer_y = 600;
}

void Animate(GameModePlay& play, uint32_t now) {
  for (int s = 0; s < 4; ++s) play.view.chat_time[s] = now - 2000;
  play.view.panel_time[1] = now - 1000;
  TableView::Animations* a = play.view.Anis();
  if (!a->first[1][0]->IsPlaying()) play.view.Ani_Action(2, 1, 3, 4);
  if (!a->first[1][1]->IsPlaying()) play.view.Ani_Action(0, 1, -1, -1);
  if (a->singles.GetCount() == 0) play.view.Ani_Attack(1, 3, 0);
  if (!play.view.winner_active) play.view.Ani_Winner(2);
  if (!a->end_move->IsPlaying()) play.view.Ani_End();
  play.view.Ani_Gold_Coins(true);
  play.view.Ani_Turn_Warning(true);
}

void BM_BusyTable(benchmark::State& state) {
  texrender::SharedImageKit& kit = Kit();
  if (!kit.loaded) {
    state.SkipWithError("no GL context or no generated art in this build folder");
    return;
  }
  GameSharedData::Instance()->ResetDefaults();
  auto* play = new GameModePlay();
  texrender::InFolder(kit.folder, [&] { play->view.LoadArt(); });
  std::vector<VXType_card*> picked;
  BuildTable(*play, picked);
  Measure(state, [&] {
    Animate(*play, GetTickMs());
    play->Update();
    play->view.Ani_Update();
    play->Draw();
  });
  play->view.Ani_Stop_All();
  play->model.players[0]->pickup.Clear(false);
  for (VXType_card* c : picked) delete c;
  play->view.ReleaseArt();
  delete play;
}

void BM_Lobby(benchmark::State& state) {
  texrender::SharedImageKit& kit = Kit();
  if (!kit.loaded) {
    state.SkipWithError("no GL context or no generated art in this build folder");
    return;
  }
  GameSharedData* data = GameSharedData::Instance();
  data->ResetDefaults();
  CopyFixedText(reinterpret_cast<char*>(data->m_user_info + kUserNickname), 50, "Somchai");
  data->SetUser64(kUserChips, 1234567);
  auto* lobby = new GameModeLobby();
  bool loaded = false;
  texrender::InFolder(kit.folder, [&] { loaded = lobby->LoadResources() == 1; });
  if (!loaded) {
    state.SkipWithError("the lobby's pictures could not be loaded");
    delete lobby;
    return;
  }
  Measure(state, [&] {
    lobby->Update();
    lobby->Draw();
  });
  lobby->ReleaseResources();
  delete lobby;
}

BENCHMARK(BM_BusyTable)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK(BM_Lobby)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
