// Feeds message ids and payloads, with the player's actions around them, through the
// path a packet takes after the socket: the waiting request or the game logic's
// dispatch (its global handlers, the listeners of the 23 scenes, the current mode: the
// title screen, the lobby, the table with or without a seat). The input's format is in
// ClientMessageInput.h. After every record the shared data's and the screens'
// invariants are checked; a broken one aborts.
//
// TOLVAN_FUZZ_LOG=1: the client's log on the console.
// TOLVAN_FUZZ_REACHED=FILE: at exit, FILE gets the ids that reached a handler against
// the ids the client handles (replay a corpus with -runs=0 to see what it reaches).
#include <ftw.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/GameAfterFrame.h"
#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "fuzz/ClientMessageInput.h"
#include "fuzz/ClientMessageWorld.h"
#include "media/GameSubPlay.h"
#include "media/GameSubPlayHooks.h"
#include "modes/lobby/GameModeLobby.h"
#include "modes/login/GameModeLogin.h"
#include "modes/play/GameModePlay.h"
#include "scenes/GameScene.h"
#include "scenes/GameScene_manager.h"
#include "app/Requests.h"
#include "scenes/VXScene_game.h"
#include "scenes/VXScene_profile_player.h"
#include "ui/GLButton.h"
#include "ui/GLInputText.h"
#include "unit/app/GameLogicFixture.h"
#include "unit/play/TablePackets.h"
#include "unit/scenes/SceneImages.h"

namespace fuzz_client {

namespace {

using testing_support::g_fake_now;

constexpr uint32_t kFrameMs = 100;

struct Record {
  uint8_t kind;
  const uint8_t* bytes;  // the fields after the tag
  size_t size;
  uint16_t id = 0;       // packets
  bool used = false;     // a packet taken by a waiting request
};

// Splits the input into records; a record cut short ends the list.
std::vector<Record> Parse(const uint8_t* data, size_t size) {
  std::vector<Record> out;
  size_t at = 0;
  auto need = [&](size_t n) { return at + n <= size; };
  while (at < size && out.size() < 64) {
    const uint8_t kind = data[at++] & 15;
    size_t fields = 0;
    switch (kind) {
      case kRecordPacket:
        if (!need(4)) return out;
        fields = 4 + (data[at + 2] | (data[at + 3] << 8));
        break;
      case kRecordShow: fields = 2; break;
      case kRecordClick: fields = 3; break;
      case kRecordTap: fields = 2; break;
      case kRecordTick: fields = 1; break;
      case kRecordText:
        if (!need(3)) return out;
        fields = 3 + data[at + 2];
        break;
      case kRecordMiniGame: fields = 1; break;
      case kRecordAnswer: fields = 1; break;
      case kRecordLobby: fields = 1; break;
      default: continue;
    }
    if (!need(fields)) return out;
    Record r{kind, data + at, fields};
    if (kind == kRecordPacket) r.id = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
    out.push_back(r);
    at += fields;
  }
  return out;
}

// The packet of a packet record.
bool MakePacket(const Record& r, Packet* p) {
  const size_t n = r.size - 4;
  if (n > kPacketMaxPayload) return false;
  p->Init(r.id);
  if (n && !p->WriteBytes(r.bytes + 4, n)) return false;
  p->read_pos = 0;
  return true;
}

class World : public ReplySource {
 public:
  World() {
    // Settings and account files are written (and synced) often: keep them in memory
    // when the system offers a memory file system, out of the user's home in any case.
    char in_memory[] = "/dev/shm/tolvan_fuzz_client_XXXXXX";
    char on_disk[] = "/tmp/tolvan_fuzz_client_XXXXXX";
    const char* folder = mkdtemp(in_memory);
    if (!folder) folder = mkdtemp(on_disk);
    if (folder) {
      s_folder = folder;
      setenv("TOLVAN_CONFIG_DIR", (s_folder + "/config").c_str(), 1);
      setenv("TOLVAN_DATA_DIR", (s_folder + "/data").c_str(), 1);
    }
    SetTickSource(&testing_support::FakeNow);
    SetSleepEnabled(false);
    InitLanguageMessages(kLanguageEditionThai);
    scene_test::SetAllImagesLoaded(true);
    // Every scene's listeners, read once from a client built for it.
    Build(kSettingLobby);
    Teardown();
  }

  bool TakeReply(uint16_t id, Packet* out) override {
    for (size_t i = m_cursor + 1; i < m_records.size(); ++i) {
      Record& r = m_records[i];
      if (r.kind != kRecordPacket || r.used || r.id != id) continue;
      r.used = true;
      return MakePacket(r, out);
    }
    return false;
  }

  void Run(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const uint8_t setting = data[0];
    m_records = Parse(data + 1, size - 1);
    Build(setting);
    CheckInvariants();
    for (m_cursor = 0; m_cursor < m_records.size(); ++m_cursor) {
      Apply(m_records[m_cursor]);
      GameAfterFrame::Run();
      CheckInvariants();
    }
    Tick(2);
    CheckInvariants();
    Teardown();
  }

  std::set<uint16_t> listening;
  // The folder of the settings and account files, removed at exit.
  static inline std::string s_folder;

 private:
  // ---------------------------------------------------------------- the client
  void Build(uint8_t setting) {
    g_fake_now = 100000;
    m_logic = GameLogic::Instance();
    GameHooks h;
    h.sound = &m_sound;
    h.notices = &m_notices;
    h.exchanges = &m_exchanges;
    h.platform = &m_platform;
    h.services = &m_play_hooks;
    h.sub_play = &m_sub_play;
    h.scenes = GameScene_manager::Get_Instance();
    m_logic->SetHooks(h);
    for (int i = 0; i < 4; ++i) m_logic->m_sessions[i] = m_sessions[i] = new FuzzSession(i, this);
    m_logic->SetModes(GameModeLogin::Instance(), GameModeLobby::Instance(), GameModePlay::Instance());
    m_logic->m_initialized = 1;
    m_logic->m_state = 3;
    m_logic->m_mode_started = 1;
    m_logic->m_network_state = 1;

    GameSharedData* d = GameSharedData::Instance();
    d->ResetDefaults();
    d->m_sound_on = 1;
    std::strncpy(reinterpret_cast<char*>(d->m_user_info), play_testing::kOwnId, 30);
    d->SetUser64(kUserChips, 500000);
    d->SetUser32(kUserRuby, 50);
    d->SetUser32(kUserInventory + 4 * GameSubPlay::kCouponSlot, 3);

    GameScene_manager::Get_Instance()->Create_Scenes();
    if (listening.empty())
      for (int id = kLastSocketMessageId + 1; id < 1000; ++id)
        if (m_logic->HasPacketListener(static_cast<uint16_t>(id))) listening.insert(static_cast<uint16_t>(id));

    GameSubPlay* game = GameSubPlay::Instance();
    for (GLTexture& t : game->m_textures) {
      t.m_texture_id = 7;
      t.m_frame_width = 100;
      t.m_frame_height = 100;
    }
    game->BuildControls();

    const int mode = setting & 3;
    const bool variant = (setting & kSettingVariant) != 0;
    // The master on the title screen and in the lobby; a game server at the table.
    int session = mode == kSettingLogin ? 0 : mode == kSettingLobby ? (variant ? 2 : 0) : 1;
    for (int i = 0; i < 4; ++i) {
      m_sessions[i]->connected = mode != kSettingLogin || i == 0;
      m_sessions[i]->logged_in = mode != kSettingLogin;
    }
    m_sessions[session]->connected = m_sessions[session]->logged_in = true;
    if (mode == kSettingLogin) m_sessions[0]->logged_in = false;
    m_logic->m_session_index = session;
    d->m_account_loaded = mode != kSettingLogin;

    GameMode* first = mode == kSettingLogin   ? m_logic->LoginMode()
                      : mode == kSettingLobby ? m_logic->LobbyMode()
                                              : m_logic->PlayMode();
    if (mode >= kSettingTableNoSeat) GameModePlay::Instance()->view.BuildAnimations();
    m_logic->ChangeMode(first, 0, mode >= kSettingTableNoSeat ? -1 : 0);
    Tick(4);  // past the mode's start
    if (mode == kSettingTableNoSeat && variant) SeatTable(false, false);
    if (mode == kSettingTableSeated) SeatTable(true, variant);
  }

  // A table of three bots, with the player on seat 0 or watching; with `round`, a round
  // under way with the player's turn.
  void SeatTable(bool own_seat, bool round) {
    using namespace play_testing;
    std::vector<SeatSpec> seats;
    const int first = own_seat ? 1 : 0;
    if (own_seat) seats.push_back({0, MakePlayer(kOwnId, 0, round ? 2 : 0, {})});
    for (int s = first; s < first + 3; ++s)
      seats.push_back({s, MakePlayer(("bot" + std::to_string(s)).c_str(), s, 1, {})});
    Packet info = TableInfo(0, Status(1, 0, -1), std::move(seats));
    Deliver(info);
    if (!round) return;
    seats.clear();
    seats.push_back({0, MakePlayer(kOwnId, 0, 2, {0, 1, 2, 13, 26, 39, 5, 6, 7})});
    for (int s = 1; s < 4; ++s) seats.push_back({s, MakePlayer(("bot" + std::to_string(s)).c_str(), s, 2, {9, 10, 11})});
    Packet start = GameStart(Status(2, 0, 0), std::move(seats), {40, 41});
    Deliver(start);
  }

  void Teardown() {
    GameAfterFrame::Clear();
    GameScene_manager* m = GameScene_manager::InstanceIfAny();
    if (m)
      for (GameScene* s : m->m_scenes)
        if (s) RequestRegistry::Cancel(s);
    m_logic->ChangeMode(nullptr, 0, 0);
    GameScene_manager::DestroyInstance();
    GameSubPlay::DestroyInstance();
    GameModePlay::DestroyInstance();
    GameModeLobby::DestroyInstance();
    GameModeLogin::DestroyInstance();
    m_exchanges.pending.clear();
    m_notices = FuzzNotices();
    m_sound.effects.clear();
    m_platform.commands.clear();
    GameLogic::DestroyInstance();  // the sessions and the shared data too
    m_logic = nullptr;
  }

  // ---------------------------------------------------------------- the records
  void Apply(Record& r) {
    const uint8_t* b = r.bytes;
    switch (r.kind) {
      case kRecordPacket: {
        if (r.used) return;
        r.used = true;
        Packet p;
        if (!MakePacket(r, &p)) return;
        Deliver(p);
        return;
      }
      case kRecordShow:
        GameScene_manager::Get_Instance()->ShowScene(b[0] % kSceneCount, static_cast<int8_t>(b[1]) % 8);
        Tick(3);  // the fade-in and the opening request
        return;
      case kRecordClick:
        Click(b[0] % kSceneCount, b[1], b[2]);
        return;
      case kRecordTap: {
        LayOutLists();
        const int x = b[0] * 5, y = b[1] * 3;
        g_fake_now += 600;  // past a button's click interval
        m_logic->OnPointerDown(0, x, y);
        m_logic->OnPointerUp(0, x, y);
        return;
      }
      case kRecordTick:
        Tick(b[0]);
        return;
      case kRecordText:
        Type(b[0] % kSceneCount, b[1], reinterpret_cast<const char*>(b + 3), b[2]);
        return;
      case kRecordMiniGame:
        MiniGame(b[0]);
        return;
      case kRecordAnswer:
        if (b[0] & 2) m_exchanges.FailAll();
        m_notices.Answer((b[0] & 1) != 0);
        return;
      case kRecordLobby:
        Lobby(b[0]);
        return;
    }
  }

  // A packet off the socket of the current session (or of the service server).
  void Deliver(Packet& p) {
    if (m_exchanges.Answer(p)) return;
    FuzzSession* s = m_sessions[m_logic->m_session_index & 3];
    GameMode* mode = m_logic->CurrentMode();
    const bool handled = FindGlobalHandler(p.id) || m_logic->HasPacketListener(p.id) || ModeTakes(mode, p.id);
    for (const FuzzSession::Async& a : s->async)
      if (a.id == p.id && a.callback) {
        s->Receive(p, m_logic);
        return;
      }
    if (handled && !s->busy) Reached::Get().ids.insert(p.id);
    s->Receive(p, m_logic);
  }

  void Tick(int frames) {
    for (int i = 0; i < frames; ++i) {
      g_fake_now += kFrameMs;
      m_logic->ProcessFrame();
      // Scenes shown outside the current mode's layer still fade and open.
      if (GameScene_manager* m = GameScene_manager::InstanceIfAny())
        for (GameScene* s : m->m_scenes)
          if (s && s->view_state != GameScene::kHidden) s->Update();
      GameAfterFrame::Run();
    }
  }

  // A list lays its rows out where it draws them: the lists of the shown scenes are
  // drawn (with no drawing surface nothing reaches the screen) before a tap, as a frame
  // would have drawn them.
  static void LayOutLists() {
    GameScene_manager* m = GameScene_manager::InstanceIfAny();
    if (!m) return;
    for (GameScene* s : m->m_scenes) {
      if (!s || !s->IsShow()) continue;
      s->VisitControls([](const SceneWidget& w, ZBEventCtrl& c) {
        if (w.kind == SceneWidgetKind::kList) c.Draw();
      });
    }
  }

  void Click(int scene_id, int index, int row) {
    GameScene* s = GameScene_manager::Get_Instance()->Scene(scene_id);
    if (!s || !s->IsShow()) return;
    LayOutLists();
    std::vector<std::pair<const SceneWidget*, ZBEventCtrl*>> controls;
    s->VisitControls([&](const SceneWidget& w, ZBEventCtrl& c) { controls.push_back({&w, &c}); });
    if (controls.empty()) return;
    auto [w, c] = controls[static_cast<size_t>(index) % controls.size()];
    int x = (c->m_left + c->m_right) / 2, y = (c->m_top + c->m_bottom) / 2;
    if (w->kind == SceneWidgetKind::kList) {
      // One of the first rows (bits 0-2), at a point across it (bits 3-7, 32 steps: a
      // row has its own buttons); a row that is not there: the list's start.
      auto* list = static_cast<SceneList*>(c);
      const ZBEventCtrl* r = list->Row(row & 7);
      const int across = (row >> 3) * 2 + 1;  // of 64
      const int l = r ? r->m_left : c->m_left, t = r ? r->m_top : c->m_top;
      const int rr = r ? r->m_right : c->m_right, b = r ? r->m_bottom : c->m_bottom;
      if (w->limit) {
        y = r ? (t + b) / 2 : t + 20;
        x = l + (rr - l) * across / 64;
      } else {
        x = r ? (l + rr) / 2 : l + 20;
        y = t + (b - t) * across / 64;
      }
    }
    g_fake_now += 600;
    s->OnTouchDown(0, x, y);
    s->OnTouchUp(0, x, y);
  }

  void Type(int scene_id, int index, const char* text, size_t n) {
    GameScene* s = GameScene_manager::Get_Instance()->Scene(scene_id);
    if (!s) return;
    std::vector<GLInputText*> inputs;
    s->VisitControls([&](const SceneWidget& w, ZBEventCtrl& c) {
      if (w.kind == SceneWidgetKind::kInput) inputs.push_back(static_cast<GLInputText*>(&c));
    });
    if (inputs.empty()) return;
    const std::string typed(text, strnlen(text, n));
    inputs[static_cast<size_t>(index) % inputs.size()]->SetText(typed.c_str());
  }

  void Lobby(uint8_t index) {
    GameModeLobby* lobby = GameModeLobby::Instance();
    if (m_logic->CurrentMode() != lobby) return;
    GLButtonImage* buttons[] = {&lobby->btn_top_chips, &lobby->btn_top_rubies, &lobby->btn_help,
                                &lobby->btn_settings,  &lobby->btn_shop,       &lobby->btn_gift_msg,
                                &lobby->btn_friends,   &lobby->btn_coupon,     &lobby->btn_free,
                                &lobby->btn_mtt,       &lobby->btn_sng,        &lobby->btn_point,
                                &lobby->btn_normal,    &lobby->btn_ranking};
    g_fake_now += 600;
    lobby->OnEvent(buttons[index % 14]);
    Tick(3);
  }

  void MiniGame(uint8_t action) {
    GameSubPlay* g = GameSubPlay::Instance();
    GLButton* buttons[] = {&g->m_entry_button,    &g->m_start_button, &g->m_left_button, &g->m_right_button,
                           &g->m_continue_button, &g->m_stop_button,  &g->m_ok_button};
    GLButton& b = *buttons[action % 7];
    const GLButton::Rect r = b.GetHitRect();
    g_fake_now += 600;
    g->OnTouchDown(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    g->OnTouchUp(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Tick(3);
  }

  // ---------------------------------------------------------------- invariants
  static void Terminated(const char* field, size_t width, const char* what) {
    if (!std::memchr(field, 0, width)) Broken(what, static_cast<long long>(width));
  }
  static void AtLeast0(long long v, const char* what) {
    if (v < 0) Broken(what, v);
  }
  static void Within(long long v, long long lo, long long hi, const char* what) {
    if (v < lo || v > hi) Broken(what, v);
  }

  void CheckInvariants() {
    const GameSharedData* d = GameSharedData::InstanceIfAny();
    if (!d) return;
    AtLeast0(d->m_unread_mail, "unread mail count");
    AtLeast0(d->m_unread_gifts, "unread gift count");
    AtLeast0(d->m_friend_requests, "friend request count");
    AtLeast0(d->m_notice_count, "notice count");
    AtLeast0(d->m_notice_parts[0], "notice count's mail part");
    AtLeast0(d->m_notice_parts[1], "notice count's gift part");
    AtLeast0(d->m_unread_mail_at_login, "unread mail at login");
    Within(d->m_bonus_count, 0, 5, "bonus record count");
    AtLeast0(d->ShownChips(), "chips shown");
    AtLeast0(d->ShownRubies(), "rubies shown");
    Within(d->m_room_tab, 0, 1, "room list tab");
    Within(d->m_list_a.current, 0, 1, "ranking list buffer");
    Within(d->m_list_b.current, 0, 1, "second list buffer");
    for (int k = 0; k < 3; ++k) Within(static_cast<long long>(d->m_friends[k].size()), 0, 10000, "friend list size");
    Within(static_cast<long long>(d->m_registrations.size()), 0, 10000, "registration count");
    Within(static_cast<long long>(d->m_reports.size()), 0, 10000, "report count");
    Within(static_cast<long long>(d->m_phone_book.size()), 0, 10000, "phone book size");
    for (const ReportRecord& r : d->m_reports) Terminated(r.user, sizeof(r.user), "reported user text");
    for (const PhoneRecord& r : d->m_phone_book) Terminated(r.phone, sizeof(r.phone), "phone text");
    Terminated(d->m_web_base, sizeof(d->m_web_base), "web base address");
    Terminated(d->m_device_id, sizeof(d->m_device_id), "device id");
    Terminated(d->m_social_token, sizeof(d->m_social_token), "social token");
    const VXShopCatalogue& shop = d->m_catalogue;
    for (const auto& prices : shop.cards) Within(prices.count, 0, VXShopCatalogue::kMaxCardPrices, "card price count");
    Within(shop.item_count, 0, static_cast<long long>(std::size(shop.items)), "shop item count");
    Within(shop.chip_pack_count, 0, VXShopCatalogue::kMaxChipPacks, "chip pack count");
    if (d->m_day_bonus_pending.rubies < 0 || d->m_day_bonus_pending.chips < 0 || d->m_day_bonus_pending.item_count < 0)
      Broken("day bonus reward", d->m_day_bonus_pending.chips);

    if (GameScene_manager* m = GameScene_manager::InstanceIfAny()) {
      for (GameScene* s : m->m_scenes) {
        if (!s) continue;
        s->VisitControls([](const SceneWidget& w, ZBEventCtrl& c) {
          if (w.kind != SceneWidgetKind::kList) return;
          auto& list = static_cast<SceneList&>(c);
          Within(list.RowCount(), 0, list.GetCount(), "scene list rows");
        });
      }
      if (auto* game = dynamic_cast<VXScene_game*>(m->Scene(kSceneGame)))
        Within(game->RoomCount(), 0, VXRoomListData::kMaxRooms, "room list count");
      if (auto* profile = dynamic_cast<VXScene_profile_player*>(m->Scene(kSceneProfilePlayer))) {
        const VXProfileTarget& t = profile->Target();
        Terminated(t.account_id, sizeof(t.account_id), "profile target id");
        Within(t.other_count, 0, 3, "profile target's other seats");
      }
    }

    const GameModePlay* play = GameModePlay::Instance();
    Within(play->model.my_seat, -1, GameModePlay::kSeats - 1, "own seat");
    CheckDeck(play->model.pile, "pile");
    CheckDeck(play->selection, "selection");
    Within(play->attach_target_count, 0, static_cast<long long>(std::size(play->attach_targets)), "attach targets");
    Terminated(play->view.alert_text, sizeof(play->view.alert_text), "table alert text");
    for (const auto& line : play->view.chat_text) Terminated(line, sizeof(line), "table chat text");
    for (const GameVXPlayer* p : play->model.players) {
      if (!p) continue;
      CheckDeck(p->hand, "hand");
      Within(p->meld_count, 0, GameVXPlayer::kMaxMelds, "meld count");
      for (int i = 0; i < p->meld_count; ++i)
        if (p->melds[i]) CheckDeck(*p->melds[i], "meld");
    }
  }
  static void CheckDeck(const GameVXCardDeck& deck, const char* what) {
    Within(deck.count, 0, GameVXCardDeck::kCapacity, what);
    for (int i = 0; i < deck.count; ++i)
      if (!deck.cards[i]) Broken(what, i);
  }

  testing_support::RecordingSound m_sound;
  testing_support::PlatformRecorder m_platform;
  FuzzNotices m_notices;
  FuzzExchanges m_exchanges;
  FuzzPlayHooks m_play_hooks;
  GameSubPlayHooks m_sub_play;
  GameLogic* m_logic = nullptr;
  FuzzSession* m_sessions[4] = {};
  std::vector<Record> m_records;
  size_t m_cursor = 0;
};

World* g_world = nullptr;

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void AtExit() {
  if (!World::s_folder.empty()) nftw(World::s_folder.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  const char* path = std::getenv("TOLVAN_FUZZ_REACHED");
  if (!path || !g_world) return;
  FILE* f = std::fopen(path, "w");
  if (!f) return;
  const Reached& r = Reached::Get();
  std::set<uint16_t> handled = HandledIds(g_world->listening);
  for (uint16_t id : r.unlisted_requests) handled.insert(id);
  size_t reached = 0;
  for (uint16_t id : handled) reached += r.ids.count(id);
  std::fprintf(f, "reached %zu of %zu handled ids\nreached:", reached, handled.size());
  for (uint16_t id : handled)
    if (r.ids.count(id)) std::fprintf(f, " %u", id);
  std::fprintf(f, "\nnot reached:");
  for (uint16_t id : handled)
    if (!r.ids.count(id)) std::fprintf(f, " %u", id);
  std::fprintf(f, "\nasked for but missing from kRequestReplies:");
  for (uint16_t id : r.unlisted_requests) std::fprintf(f, " %u", id);
  std::fprintf(f, "\n");
  std::fclose(f);
}

}  // namespace
}  // namespace fuzz_client

// Undefined behaviour (a signed overflow, a bad shift) is a finding like a crash.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The sessions' callbacks and the modes log; the run stays quiet and fast unless
  // TOLVAN_FUZZ_LOG is set (to follow one input).
  LogConfig c;
  if (!std::getenv("TOLVAN_FUZZ_LOG")) c.sinks = 0;
  LogConfigure(c);
  fuzz_client::g_world = new fuzz_client::World();
  // Made before the exit handler is registered, so it is destroyed after it runs.
  (void)fuzz_client::Reached::Get();
  std::atexit(&fuzz_client::AtExit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  fuzz_client::g_world->Run(data, size);
  return 0;
}
