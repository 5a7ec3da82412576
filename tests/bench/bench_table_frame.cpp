// The cost of one full table frame: four seats, a 16-card own hand with picked-up cards,
// 12 melds, a 20-card pile, the turn timer, chat balloons, the action animations and an
// item in flight, particles and an open result panel: the table's per-frame Update work
// (the animations) plus Draw, on the offscreen GL context. BM_TableFramePopup measures
// the same frame with the table's shop open over it (the scene's Update and Draw after
// the table's, as the table's scene layer runs them). BM_LobbyFrame measures the lobby
// with its usual content (the player's header, the ranking carousel, the decoration,
// the counts on its buttons), its Update and Draw, the same way.
//
// Two costs per frame. The client's own: Update + Draw as the calling thread issues them
// (mean and p99 of its wall time and of that thread's CPU time); Mesa queues the
// rasterisation, so this leaves the rasteriser's threads out. The whole process's: the
// CPU time of every thread of the process from the start of Update to the end of a
// glFinish after Draw, so the frame is drained inside the span and the software
// rasteriser's threads are counted (frames are never presented, so nothing waits for a
// display). Also per frame: GL draw calls and texture binds (counted by wrapping the GL
// entry points the client calls), cards drawn and heap allocations.
//
//   build/bench/bench_table_frame            (needs the asset kit in the build folder)
//   build/bench/bench_table_frame --benchmark_filter=Popup
//   tests/bench/frame_costs.sh               (every case and the idle figures as one table)
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "bench/AllocationCounter.h"
#include "framework/Clock.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "modes/lobby/GameModeLobby.h"
#include "modes/play/GameModePlay.h"
#include "modes/play/TableViewAnimations.h"
#include "render/SharedImageKit.h"
#include "scenes/GameScene.h"
#include "scenes/GameScene_manager.h"

namespace {
uint64_t g_draw_calls = 0;
uint64_t g_binds = 0;
}  // namespace

// The client's own calls into GL pass through these wrappers (the program's definitions
// take precedence over libGL's for code linked into it).
extern "C" {
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  using Fn = void (*)(GLenum, GLsizei, GLenum, const void*);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glDrawElements"));
  ++g_draw_calls;
  real(mode, count, type, indices);
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  using Fn = void (*)(GLenum, GLint, GLsizei);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glDrawArrays"));
  ++g_draw_calls;
  real(mode, first, count);
}
void glBindTexture(GLenum target, GLuint texture) {
  using Fn = void (*)(GLenum, GLuint);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glBindTexture"));
  ++g_binds;
  real(target, texture);
}
}

namespace {

// CPU time of the calling thread: the client's own work, without the rasteriser's
// threads and without the time spent waiting for them.
double ThreadCpuUs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// CPU time of the whole process: every thread, the rasteriser's included.
double ProcessCpuUs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Mean and p99 of a series of per-frame figures.
struct Spread {
  double mean = 0, p99 = 0;
};
Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  std::sort(v.begin(), v.end());
  s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  return s;
}

// Runs the measured frames of one case and sets its counters: `prepare` runs before each
// frame outside the measured spans (it keeps the animations going), `frame` is the frame
// itself (Update and Draw), `cards` tells the cards the frame drew.
template <typename Prepare, typename FrameFn, typename Cards>
void MeasureFrames(benchmark::State& state, Prepare prepare, FrameFn frame, Cards cards_drawn) {
  std::vector<double> frame_us, cpu_us, process_us;
  frame_us.reserve(1 << 16);
  cpu_us.reserve(1 << 16);
  process_us.reserve(1 << 16);
  uint64_t frames = 0, draws = 0, binds = 0, allocations = 0, cards = 0;
  // Face-size changes that reached FTGL (each throws a face's glyph and string caches away).
  GLFont* font = GLSurface::Instance()->Font(0);
  const int resizes0 = font ? font->FtglResizeCount() : 0;
  for (auto _ : state) {
    prepare();
    texrender::BeginFrame();
    const uint64_t d0 = g_draw_calls, b0 = g_binds, a0 = g_allocations.load();
    const double p0 = ProcessCpuUs();
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuUs();
    frame();
    const double c1 = ThreadCpuUs();
    const auto t1 = std::chrono::steady_clock::now();
    // The frame drained: the rasteriser's work for it is done before the span ends.
    glFinish();
    const double p1 = ProcessCpuUs();
    if (cpu_us.size() < cpu_us.capacity()) cpu_us.push_back(c1 - c0);
    if (process_us.size() < process_us.capacity()) process_us.push_back(p1 - p0);
    allocations += g_allocations.load() - a0;
    draws += g_draw_calls - d0;
    binds += g_binds - b0;
    cards += static_cast<uint64_t>(cards_drawn());
    ++frames;
    if (frame_us.size() < frame_us.capacity())
      frame_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  const double n = frames ? static_cast<double>(frames) : 1.0;
  const Spread wall = SpreadOf(frame_us), cpu = SpreadOf(cpu_us), process = SpreadOf(process_us);
  state.counters["client_cpu_mean_us"] = cpu.mean;
  state.counters["client_cpu_p99_us"] = cpu.p99;
  state.counters["update_draw_mean_us"] = wall.mean;
  state.counters["update_draw_p99_us"] = wall.p99;
  state.counters["process_cpu_mean_us"] = process.mean;
  state.counters["process_cpu_p99_us"] = process.p99;
  state.counters["draw_calls_per_frame"] = static_cast<double>(draws) / n;
  state.counters["texture_binds_per_frame"] = static_cast<double>(binds) / n;
  state.counters["cards_per_frame"] = static_cast<double>(cards) / n;
  state.counters["allocations_per_frame"] = static_cast<double>(allocations) / n;
  state.counters["font_resizes_per_frame"] = font ? static_cast<double>(font->FtglResizeCount() - resizes0) / n : 0;
}

// The asset kit and the Thai texts, loaded once for every case; with no GL context or no
// kit it stays unloaded and the case is skipped.
texrender::SharedImageKit& Kit(benchmark::State& state) {
  static texrender::SharedImageKit kit;
  if (!kit.loaded) {
    kit.Load();
    InitLanguageMessages(kLanguageEditionThai);
  }
  if (!kit.loaded) state.SkipWithError("no GL context or no generated art in this build folder");
  return kit;
}

VXType_card* NewCard(int code) {
  auto* c = new VXType_card();
  c->code = code;
  return c;
}

GameVXPlayer* Seat(GameModePlay& play, int seat, const char* name) {
  auto* p = new GameVXPlayer();
  std::snprintf(reinterpret_cast<char*>(p->profile), 30, "NV%08d", seat + 1);
  CopyFixedText(reinterpret_cast<char*>(p->profile + 30), 50, name);
  int32_t character = seat * 3;
  std::memcpy(p->profile + 108, &character, 4);
  p->seat.SetSeat(seat);
  p->seat.SetReady(2);
  p->status = seat + 1;
  play.model.players[seat] = p;
  return p;
}

// The busy table of the benchmark.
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
    GameVXPlayer* p = Seat(play, s, names[s]);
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
  // Three cards picked up from the pile join the 13 hand cards: 16 in the own grid.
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

// Keeps the animated parts of the table playing, as a busy round does.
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

// The table's shop, built by the scene manager from the kit's art and shown (faded in);
// null when it cannot be built.
GameScene* OpenPopup(const std::string& folder) {
  GameScene_manager* scenes = GameScene_manager::Get_Instance();
  texrender::InFolder(folder, [&] { scenes->Create_Scenes(); });
  GameScene* popup = scenes->Scene(kSceneTableShop);
  if (!popup) return nullptr;
  popup->Show(1, 0);
  const uint32_t until = GetTickMs() + 400;  // past the fade-in
  while (GetTickMs() < until) popup->Update();
  return popup;
}

void TableFrame(benchmark::State& state, bool with_popup) {
  texrender::SharedImageKit& kit = Kit(state);
  if (!kit.loaded) return;
  GameSharedData::Instance()->ResetDefaults();
  auto* play = new GameModePlay();
  texrender::InFolder(kit.folder, [&] { play->view.LoadArt(); });
  std::vector<VXType_card*> picked;
  BuildTable(*play, picked);
  GameScene* popup = with_popup ? OpenPopup(kit.folder) : nullptr;
  if (with_popup && !popup) {
    state.SkipWithError("the table's shop scene could not be built");
    return;
  }
  auto frame = [&] {
    play->Update();
    play->view.Ani_Update();
    play->Draw();
    if (popup) {
      popup->Update();
      popup->Draw();
    }
  };

  // Warm up: the animations' first keys, and the font's glyph cache with every second
  // the turn timer will count through (FTGL makes a glyph the first time it is drawn).
  for (int second = 0; second <= 20; ++second) {
    for (int s = 0; s < 4; ++s) play->model.players[s]->seat.SetTurnStart(GetTickMs() - 1000u * second);
    texrender::BeginFrame();
    play->Draw();
  }
  for (int s = 0; s < 4; ++s) play->model.players[s]->seat.SetTurnStart(GetTickMs());
  for (int i = 0; i < 30; ++i) {
    Animate(*play, GetTickMs());
    texrender::BeginFrame();
    frame();
  }
  glFinish();

  MeasureFrames(
      state, [&] { Animate(*play, GetTickMs()); }, frame, [&] { return play->view.DrawnCards(); });

  play->view.Ani_Stop_All();
  play->model.players[0]->pickup.Clear(false);
  for (VXType_card* c : picked) delete c;
  play->view.ReleaseArt();
  delete play;
}
void BM_TableFrame(benchmark::State& state) { TableFrame(state, false); }
void BM_TableFramePopup(benchmark::State& state) { TableFrame(state, true); }
// Frames per case: as many as three seconds of the calling thread's CPU take, or exactly
// TOLVAN_BENCH_FRAMES (a bounded run: on a loaded machine each drained frame waits long
// for the rasteriser's threads).
void Frames(benchmark::internal::Benchmark* b) {
  const char* n = std::getenv("TOLVAN_BENCH_FRAMES");
  const int frames = n ? std::atoi(n) : 0;
  if (frames > 0) b->Iterations(frames);
  else b->MinTime(3.0);
}
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMicrosecond)->Apply(Frames);
BENCHMARK(BM_TableFramePopup)->Unit(benchmark::kMicrosecond)->Apply(Frames);

// The lobby a player sees after logging in: the header with a name, chips and a level,
// unread mail and friend requests on their buttons, the ranking carousel turning.
void BM_LobbyFrame(benchmark::State& state) {
  texrender::SharedImageKit& kit = Kit(state);
  if (!kit.loaded) return;
  GameSharedData* d = GameSharedData::Instance();
  d->ResetDefaults();
  d->m_sound_on = 0;
  CopyFixedText(reinterpret_cast<char*>(d->m_user_info + kUserNickname), 50, "สมชาย Somchai");
  d->SetUser64(kUserChips, 1234567);
  d->SetUser32(kUserLevel, 7);
  d->SetUser32(kUserExperience, 9000);
  d->m_unread_mail = 3;
  d->m_friend_requests = 12;
  auto& rows = d->m_list_a.Back();
  rows.assign(5, {});
  for (size_t i = 0; i < rows.size(); ++i) {
    std::snprintf(reinterpret_cast<char*>(rows[i].data() + 4), 13, "NV%010d", static_cast<int>(i + 1));
    const int64_t chips = 150000 * static_cast<int64_t>(i + 1);
    std::memcpy(rows[i].data() + 164, &chips, 8);
  }
  d->m_list_a.Flip();
  d->m_list_a.refresh_time = GetTickMs();

  auto* lobby = new GameModeLobby();
  bool loaded = false;
  texrender::InFolder(kit.folder, [&] { loaded = lobby->LoadResources() == 1; });
  if (!loaded) {
    state.SkipWithError("the lobby's art could not be loaded");
    delete lobby;
    return;
  }
  auto frame = [&] {
    lobby->Update();
    lobby->Draw();
  };
  // Warm up: the glyph caches and the decoration's first frames.
  for (int i = 0; i < 30; ++i) {
    texrender::BeginFrame();
    frame();
  }
  glFinish();
  MeasureFrames(state, [] {}, frame, [] { return 0; });
  lobby->ReleaseResources();
  delete lobby;
  d->m_list_a.Back().clear();
  d->m_list_a.Flip();
  d->ResetDefaults();
}
BENCHMARK(BM_LobbyFrame)->Unit(benchmark::kMicrosecond)->Apply(Frames);

}  // namespace

BENCHMARK_MAIN();
