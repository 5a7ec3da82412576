/*
 * Runs the table screen as a lazily created singleton mode. The constructor wires the model to
 * this mode (as owner of its cards) and to the round recorder, builds every button from one layout
 * table, and hands them to the view. Per frame, Update drives the scene layer, view animations,
 * request expiry, the move sequencer and the turn warning, and watches the connection. Table
 * requests go only through a logged-in session of kind 1 or 2. Leaving sends a request while that
 * session is up; otherwise it falls back to the lobby or the master server.
 */
#include "modes/play/GameModePlay.h"

#include <cstdint>
#include <cstring>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "app/VXSceneIds.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "media/DXSoundManager.h"
#include "modes/HistoryButton.h"
#include "modes/ModeImages.h"
#include "net/IGameSession.h"
#include "net/ServerInfo.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"
#include "ui/ControlTrace.h"

namespace {

constexpr int kMsgTitle = 0;
constexpr int kMsgLeaveGame = 5;
constexpr int kMsgChangeRoom = 177;
constexpr int kMsgExit = 175;
constexpr int kMsgStart = 202;
constexpr int kMsgReady = 203;
constexpr uint32_t kEscapeAfterMiniGameMs = 250;

// A button's place and the size of its picture's sheet (`columns` x `rows` frames over
// `width` x `height`), so that it has its rectangle before the table art gives it the
// picture.
struct ButtonDef {
  // Matches the row's position in kButtons, which IdsInOrder checks at compile time.
  int id;  // GameModePlay::Control
  // Captureless lambdas turned into plain function pointers with unary +, so the table can stay
  // constexpr while still reaching members of a given instance.
  GLButtonImage* (*button)(GameModePlay& play);
  int columns, rows;
  float width, height;
  int x, y;
  int group;  // 0 the table's own list, 1 waiting, 2 action panel, 3 attach choice
  const char* name;  // in the control trace
};

using P = GameModePlay;
// The starting rectangle is one frame of the sheet: emoticon is 330/3 = 110 wide and 110/1 = 110
// high, so 15,595 to 125,705. Start is 235/1 = 235 wide and 243/3 = 81 high, so 333,605 to
// 568,686.
constexpr ButtonDef kButtons[] = {
    {P::kControlEmoticon, +[](P& p) { return &p.btn_emoticon; }, 3, 1, 330, 110, 15, 595, 0, "emoticon"},
    {P::kControlSettings, +[](P& p) { return &p.btn_settings; }, 3, 1, 240, 76, 1198, 2, 0, "settings"},
    {P::kControlCardOrder0, +[](P& p) { return &p.btn_card_order[0]; }, 3, 1, 330, 80, 1150, 595, 0, "card_order0"},
    {P::kControlCardOrder1, +[](P& p) { return &p.btn_card_order[1]; }, 3, 1, 330, 80, 1150, 595, 0, "card_order1"},
    {P::kControlChange, +[](P& p) { return &p.btn_change; }, 3, 1, 828, 84, 977, 473, 0, "change"},
    {P::kControlTableShop, +[](P& p) { return &p.btn_table_shop; }, 3, 1, 270, 90, 25, 480, 0, "table_shop"},
    {P::kControlStart, +[](P& p) { return &p.btn_start; }, 1, 3, 235, 243, 333, 605, 1, "start"},
    {P::kControlReady, +[](P& p) { return &p.btn_ready; }, 1, 3, 235, 243, 333, 605, 1, "ready"},
    {P::kControlChangeRoom, +[](P& p) { return &p.btn_change_room; }, 1, 3, 235, 243, 593, 605, 1, "change_room"},
    {P::kControlExit, +[](P& p) { return &p.btn_exit; }, 1, 3, 235, 243, 853, 605, 1, "exit"},
    {P::kControlDownFirst, +[](P& p) { return &p.btn_down_first; }, 3, 1, 510, 90, 144, 474, 2, "down_first"},
    {P::kControlDownMore, +[](P& p) { return &p.btn_down_more; }, 3, 1, 510, 90, 144, 474, 2, "down_more"},
    {P::kControlAttach, +[](P& p) { return &p.btn_attach; }, 3, 1, 510, 90, 361, 474, 2, "attach"},
    {P::kControlThrow, +[](P& p) { return &p.btn_throw; }, 3, 1, 510, 90, 542, 474, 2, "throw"},
    {P::kControlThrowLast, +[](P& p) { return &p.btn_throw_last; }, 3, 1, 510, 90, 542, 474, 2, "throw_last"},
    {P::kControlKnockDark, +[](P& p) { return &p.btn_knock_dark; }, 3, 1, 510, 90, 742, 474, 2, "knock_dark"},
    {P::kControlConfirm, +[](P& p) { return &p.btn_confirm; }, 3, 1, 372, 90, 722, 474, 2, "confirm"},
    {P::kControlCancel, +[](P& p) { return &p.btn_cancel; }, 3, 1, 372, 90, 850, 474, 2, "cancel"},
    {P::kControlEnd, +[](P& p) { return &p.btn_end; }, 3, 1, 510, 90, 742, 474, 2, "end"},
    {P::kControlAttachTarget0, +[](P& p) { return &p.btn_attach_target[0]; }, 3, 1, 360, 50, 408, 223, 3, "attach_target0"},
    {P::kControlAttachTarget1, +[](P& p) { return &p.btn_attach_target[1]; }, 3, 1, 360, 50, 581, 223, 3, "attach_target1"},
    {P::kControlAttachTarget2, +[](P& p) { return &p.btn_attach_target[2]; }, 3, 1, 360, 50, 758, 223, 3, "attach_target2"},
    {P::kControlCloseChoice, +[](P& p) { return &p.btn_close_choice; }, 3, 1, 150, 50, 895, 185, 3, "close_choice"},
    // Between the room's line and the first seat across the top, clear of every seat.
    {P::kControlHistory, +[](P& p) { return &p.btn_history; }, 1, 3, 180, 180, 290, 4, 0, "history"},
};

GLButtonImage& ButtonOf(GameModePlay& play, const ButtonDef& def) { return *def.button(play); }

// The layout lists every control once, in the order of their ids.
constexpr bool IdsInOrder() {
  // Row i must carry id i, and the row count must equal kControlCount, so adding a control without
  // its row (or out of order) fails the build.
  int i = 0;
  for (const ButtonDef& def : kButtons)
    if (def.id != i++) return false;
  return i == GameModePlay::kControlCount;
}
static_assert(IdsInOrder(), "one row per control, in the order of GameModePlay::Control");

// Enabling only lifts the disabled state, so a button already normal, hovered or pressed keeps its
// state. Disabling overrides any state.
void SetEnabled(GLButton& b, bool enabled) {
  if (enabled) {
    if (b.State() == GLButton::kDisabled) b.SetState(GLButton::kNormal);
  } else if (b.State() != GLButton::kDisabled) {
    b.SetState(GLButton::kDisabled);
  }
}

}  // namespace

GameModePlay* GameModePlay::s_instance = nullptr;

// Created on first call and never by the constructor of anything else. TableMode also goes through
// here, so the first use from the program's wiring creates it.
GameModePlay* GameModePlay::Instance() {
  if (!s_instance) s_instance = new GameModePlay();
  return s_instance;
}

void GameModePlay::DestroyInstance() {
  GameModePlay* p = s_instance;
  // The pointer is cleared before the delete, so during the destructor s_instance no longer refers
  // to the dying object.
  s_instance = nullptr;
  delete p;
}

GameModePlay::GameModePlay() {
  mode_id = kModePlay;
  selection.not_owner = 1;
  model.SetCardsOwner(this);
  model.SetChangeListener(&recorder);
  // Each finished or cut round is appended to a file next to the account's other files, named with
  // the round history suffix. A failed append is only logged, with level, prefix and suffix chosen
  // by the result.
  recorder.SetSink([](const round_history::Round& round) {
    const std::string path = GameSharedData::Instance()->AccountFilePath(round_history::kFileSuffix);
    const bool saved = round_history::Append(path, round);
    Log(saved ? LOG_TRACE : LOG_WARNING, "%sGameModePlay| round history: round at table %d %s, %zu moves, own chips %lld%s",
        saved ? "" : "[WARNING]: ", round.table, round.end == round_history::RoundEnd::kCut ? "cut" : "ended",
        round.moves.size(), static_cast<long long>(round.OwnChips()), saved ? " saved" : " not saved");
  });
  m_screen.Init();
  waiting_buttons.Init();
  action_buttons.Init();
  choice_buttons.Init();
  // Buttons must exist with their rectangles before the view receives the control set built from
  // them.
  Create_Buttons();
  view.SetControls(Controls());
  AppChanges::Subscribe(this);
}

GameModePlay::~GameModePlay() {
  // Unsubscribing comes first so no app change reaches a half-destroyed mode. Reset(3) then clears
  // model and view state before the art and the model's back-pointers go.
  AppChanges::Unsubscribe(this);
  Reset(3);
  ReleaseResources();
  model.SetCardsOwner(nullptr);
  model.SetChangeListener(nullptr);
}

TableControls GameModePlay::Controls() {
  TableControls c;
  c.table = &m_screen;
  c.emoticon = &btn_emoticon;
  c.settings = &btn_settings;
  c.card_order[0] = &btn_card_order[0];
  c.card_order[1] = &btn_card_order[1];
  c.change = &btn_change;
  c.table_shop = &btn_table_shop;
  c.start = &btn_start;
  c.ready = &btn_ready;
  c.change_room = &btn_change_room;
  c.exit = &btn_exit;
  // The view receives the action buttons in this fixed order, nine entries, matching the size of
  // TableControls::action as used here.
  GLButtonImage* action[9] = {&btn_down_first, &btn_down_more, &btn_attach,  &btn_throw, &btn_throw_last,
                              &btn_knock_dark, &btn_confirm,   &btn_cancel,  &btn_end};
  for (int i = 0; i < 9; ++i) c.action[i] = action[i];
  for (int i = 0; i < 3; ++i) c.attach_target[i] = &btn_attach_target[i];
  c.close_choice = &btn_close_choice;
  return c;
}

// ---------------------------------------------------------------- what the view reads

void GameModePlay::Pointer(int32_t* x, int32_t* y) const {
  *x = pointer_x;
  *y = pointer_y;
}

// Writes the drag origin even when no card is dragged; the return is null in that case.
const VXType_card* GameModePlay::Dragged(int32_t* from_x, int32_t* from_y) const {
  *from_x = drag_x;
  *from_y = drag_y;
  return drag_card;
}

// Staged seats and pile are visible only while the model's staged state is active; otherwise the
// view gets null.
GameVXPlayer* GameModePlay::StagedPlayer(int seat) const {
  return model.staged.active ? model.staged.Player(seat) : nullptr;
}

const GameVXCardDeck* GameModePlay::StagedPile() const { return model.staged.active ? &model.staged.pile : nullptr; }

// The array stays owned by this mode; only the first count entries are meaningful.
int GameModePlay::AttachTargets(const TableAttachTarget** targets) const {
  *targets = attach_targets;
  return attach_target_count;
}

void GameModePlay::DrawOverlays() {
  // The scene layer, then the mini-game unless a settings or shop scene is up.
  m_scenes.Draw();
  // Without a game logic only the scene layer is drawn.
  if (GameLogic* logic = Logic()) {
    ISceneHooks* scenes = logic->Hooks().scenes;
    if (!scenes->IsSceneShown(3) && !scenes->IsSceneShown(4) && !scenes->IsSceneShown(5))
      logic->Hooks().sub_play->Draw();
  }
}

int GameModePlay::Draw() {
  // A scene covering the whole screen hides the table.
  if (m_scenes.CoversMode()) {
    m_scenes.Draw();
    // Both branches report 1; the table view is skipped entirely while a scene covers it.
    return 1;
  }
  view.Draw();
  return 1;
}

// ---------------------------------------------------------------- changes of the app

void GameModePlay::OnAppChange(const AppChange& change) {
  switch (change.kind) {
    case AppChangeKind::kLikeGiven: Add_Like(change.account_id); break;
    case AppChangeKind::kTableLook: Apply_Table_Look(); break;
    default: break;
  }
}

// Every seat whose account id matches in its first 30 characters gets the like, so the same
// account on two seats would gain one on each.
void GameModePlay::Add_Like(const char* account_id) {
  if (!account_id) return;
  for (int s = 0; s < kSeats; ++s) {
    GameVXPlayer* p = Player(s);
    if (!p || strncmp(p->AccountId(), account_id, 30) != 0) continue;
    int32_t likes = 0;
    // The count is copied in and out of the profile bytes with memcpy rather than read through a
    // cast pointer into the byte array. Example: 41 becomes 42; at INT32_MAX it stays.
    std::memcpy(&likes, p->profile + kUserLikes, 4);
    if (likes < INT32_MAX) ++likes;
    std::memcpy(p->profile + kUserLikes, &likes, 4);
  }
}

void GameModePlay::Apply_Table_Look() {
  const GameSharedData* d = GameSharedData::Instance();
  // The colour is read by every frame; the layout moves the seats and the buttons.
  if (!view.SetLayout(d->m_table_index == 1 ? 1 : 0)) return;
  Place_Waiting_Buttons();
  Log(LOG_TRACE, "GameModePlay::Apply_Table_Look| layout %d colour %d", view.Layout(), d->m_table_color_index);
}

// ---------------------------------------------------------------- buttons

void GameModePlay::Create_Buttons() {
  // Indexed by ButtonDef::group: 0 the screen's own list, 1 waiting, 2 action panel, 3 attach
  // choice.
  EventCtrlGroup* groups[4] = {&m_screen, &waiting_buttons, &action_buttons, &choice_buttons};
  for (const ButtonDef& def : kButtons) {
    GLButtonImage& b = ButtonOf(*this, def);
    // Until the pictures are there the button still has its place (one frame's size).
    const int w = static_cast<int>(def.width) / def.columns;
    const int h = static_cast<int>(def.height) / def.rows;
    b.Setup(def.x, def.y, def.x + w, def.y + h, nullptr, 10, 5);
    // Every button reports its clicks to this mode, which maps them back to ids in OnEvent.
    b.m_receiver = this;
    groups[def.group]->Add(&b);
  }
  // The second card-order button stands for the other sort mode; one shows at a time.
  btn_card_order[1].m_hidden = 1;
  btn_change.m_hidden = 1;
  btn_ready.m_hidden = 1;
  // Action and choice buttons start hidden; the panels show them when they open.
  action_buttons.HideAll();
  choice_buttons.HideAll();
}

void GameModePlay::Label_Buttons() {
  // The texts come from the message table, which exists once the settings are loaded.
  btn_change_room.SetLabel(LangMessage(kMsgChangeRoom), 26, 5);
  btn_exit.SetLabel(LangMessage(kMsgExit), 26, 5);
  btn_start.SetLabel(LangMessage(kMsgStart), 24, 5);
  btn_ready.SetLabel(LangMessage(kMsgReady), 24, 5);
  LabelHistoryButton(btn_history);
}

void GameModePlay::Place_Waiting_Buttons() {
  const TableLayoutPlacement& place = view.Placement();
  const int y = static_cast<int>(place.waiting_y);
  // Start and ready share the first waiting slot; Update_Start_Buttons shows only one of them.
  btn_start.MoveTo(static_cast<int>(place.waiting_x[0]), y);
  btn_ready.MoveTo(static_cast<int>(place.waiting_x[0]), y);
  btn_change_room.MoveTo(static_cast<int>(place.waiting_x[1]), y);
  btn_exit.MoveTo(static_cast<int>(place.waiting_x[2]), y);
}

int GameModePlay::LoadResources() {
  // Idempotent: a second call returns 1 without loading again, until ReleaseResources clears the
  // flag.
  if (m_loaded) return 1;
  m_loaded = 1;
  // The table art gives the buttons their pictures; their places and groups are set.
  const int ok = view.LoadArt();
  // Without the shared history plate the history button keeps its picture-less rectangle.
  if (GLTexture* plate = SharedImageByName(kHistoryPlate)) btn_history.SetImage(plate, 290, 4);
  Place_Waiting_Buttons();
  Label_Buttons();
  // The result is that of LoadArt only; placing and labelling run either way.
  return ok;
}

int GameModePlay::ReleaseResources() {
  // Releasing twice, or before any load, is a no-op returning 1.
  if (!m_loaded) return 1;
  m_loaded = 0;
  view.ReleaseArt();
  return 1;
}

// ---------------------------------------------------------------- life cycle

int GameModePlay::Create(int param1, int param2) {
  Log(LOG_TRACE, "GameModePlay::Create **********");
  GameMode::Create(param1, param2);
  // Logs every control's state once per creation, in layout order.
  for (const ButtonDef& def : kButtons) TraceControl("GameModePlay", def.name, ButtonOf(*this, def));
  Log(LOG_TRACE, "GameModePlay::Create ********** END");
  return 1;
}

void GameModePlay::Cleanup() {
  Log(LOG_TRACE, "GameModePlay::Cleanup **********");
  Reset(3);
  // A move still unanswered concerns no table once the screen is gone: its answer, if
  // it comes, goes to the central dispatch like any other packet.
  CancelRequests();
  // The table music stops only when a game logic is reachable.
  if (GameLogic* logic = Logic()) logic->Hooks().sound->StopSound(DXSoundManager::kTableMusic);
  m_scenes.HideAll();
  GameMode::Cleanup();
}

void GameModePlay::Enter_Room(const VXType_room_info& entered, int32_t value) {
  // Any previous table's state is cleared before the new room is applied, so nothing from an
  // earlier table carries over.
  Reset(3);
  model.Enter(entered, value);
  Log(LOG_TRACE, "GameModePlay::Enter_Room| table %d, turn limit %d s, state %d, value %d", model.room.TableNumber(),
      model.room.TurnSeconds(), model.room.TableState(), value);
}

void GameModePlay::Enter_Tournament_Table(const VXType_room_info& entered, const VXType_tournament_info& info,
                                          const VXType_tournament_progress& progress_record) {
  // Uses Enter_Room's default value, then lays the tournament records over the entered room.
  Enter_Room(entered);
  model.Enter_Tournament(info, progress_record);
}

void GameModePlay::OnInit_Process() {
  Log(LOG_TRACE, "GameModePlay::OnInit_Process ...");
  // -1 is never a logged value of Update_Start_Buttons (others * 2 + 0 or 1 is never negative), so
  // the first update on this entry always logs.
  m_start_logged = -1;
  for (int i = 0; i < TableView::kPanels; ++i) {
    view.panel_state[i] = 0;
    view.panel_time[i] = 0;
  }
  action_buttons.HideAll();
  choice_buttons.HideAll();
  attach_target_count = 0;
  const GameSharedData* d = GameSharedData::Instance();
  view.SetLayout(d->m_table_index == 1 ? 1 : 0);
  Place_Waiting_Buttons();
  Label_Buttons();
  btn_change.m_hidden = 1;
  // The scene layer is reset to the play screen's scene order on every entry.
  m_scenes.Init(kPlaySceneOrder);
  if (In_Tournament()) {
    btn_start.m_hidden = 1;
    btn_ready.m_hidden = 1;
  }
  // A tournament table with status other than 6 waits for the tournament to seat the player
  // instead of requesting table info. Every other table sends request mode 0 at once.
  if (In_Tournament() && model.tournament.Status() != 6) {
    // The tournament seats the player itself; its play scene shows the waiting.
    model.Await_Tournament_Seat();
    Show_Scene(kScenePlayTournament);
  } else {
    Send_Table_Request_Mode0();
  }
  // Table state 5 on a tournament table also brings up the tournament scene, even after the info
  // request was sent.
  if (In_Tournament() && model.room.TableState() == 5) Show_Scene(kScenePlayTournament);
  if (d->m_sound_bg_on) {
    if (GameLogic* logic = Logic()) logic->Hooks().sound->PlaySound(DXSoundManager::kTableMusic, true);
  }
  GameMode::OnInit_Process();
}

int GameModePlay::Send_Table_Request_Mode0() {
  VXMsg_table_info_request request;
  request.mode = 0;
  Packet packet;
  Build_Packet(request, packet);
  // 1 only when a table session exists and SendNoWait reported more than 0.
  const int sent = Send_Table_Request(packet);
  Log(LOG_TRACE, "GameModePlay::OnInit_Process| 206 mode 0 %s", sent ? "sent" : "not sent: no table session");
  return sent;
}

int GameModePlay::Update() {
  m_scenes.Update();
  const uint32_t now = GetTickMs();
  // The action panel's buttons go with the panel once it has closed.
  if (view.Update(now) & 1) action_buttons.HideAll();
  ExpireRequests(now);
  sequencer.Process();
  Update_Turn_Warning(now);
  GameLogic* logic = Logic();
  if (logic) {
    IGameSession* session = logic->CurrentSession();
    // A pending switch to the login mode counts as leaving, so a lost connection then is neither
    // reported nor handled.
    const bool leaving = logic->NextMode() && logic->NextMode() == logic->LoginMode();
    if ((!session || !session->IsConnected()) && !leaving) {
      // The game logic reconnects by itself (and comes back to a held seat), or, when it
      // cannot log in again, returns to the title screen. Said once per loss.
      if (!m_lost_reported) {
        Log(LOG_WARNING, "[WARNING]: GameModePlay::Update| the table's connection is lost");
        m_lost_reported = 1;
      }
      // Called on every frame while the connection is down; only the warning is limited to once
      // per loss.
      logic->HandleLostConnection();
    } else {
      m_lost_reported = 0;
    }
  }
  // Always 0.
  return 0;
}

int64_t GameModePlay::Own_Turn_Remaining(uint32_t now) const {
  const GameVXPlayer* me = MyPlayer();
  // 0 unless the own seat exists, the table state is 2 and the turn is the own seat's.
  if (!me || model.room.TableState() != 2 || model.turn.TurnSeat() != model.my_seat) return 0;
  const int64_t limit_ms = static_cast<int64_t>(model.room.TurnSeconds()) * 1000;
  // The subtraction is done in uint32_t so a tick counter that wrapped still gives the true gap.
  // Example: a 20 s limit gives 20000 ms; 15000 ms elapsed leaves 5000, and 25000 elapsed clamps
  // to 0.
  const int64_t elapsed = static_cast<int64_t>(static_cast<uint32_t>(now - me->seat.TurnStart()));
  const int64_t remaining = limit_ms - elapsed;
  return remaining > 0 ? remaining : 0;
}

// Returns 1 when the warning starts, -1 when it is stopped because the turn is no longer the own
// one, 0 otherwise.
int GameModePlay::Update_Turn_Warning(uint32_t now) {
  const bool own_turn = model.room.TableState() == 2 && MyPlayer() && model.turn.TurnSeat() == model.my_seat;
  if (!own_turn) {
    if (!view.Ani_Turn_Warning_Running()) return 0;
    view.Ani_Turn_Warning(false);
    return -1;
  }
  const int64_t remaining = Own_Turn_Remaining(now);
  // Once running it plays on to the end of the turn, past 0 as well.
  if (remaining > 0 && remaining < kTurnWarningMs && !view.Ani_Turn_Warning_Running()) {
    view.Ani_Turn_Warning(true);
    return 1;
  }
  return 0;
}

void GameModePlay::Close() {
  // The back key has a fixed order: an open panel 0 swallows it, then the first other open panel
  // closes, then the top scene, then the mini-game, and only then the quit confirmation.
  if (view.PanelState(0) == 1) return;
  for (int i = 1; i < TableView::kPanels; ++i) {
    if (view.PanelState(i) == 1) {
      Close_Panel(i);
      return;
    }
  }
  if (m_scenes.CloseTop()) return;
  GameLogic* logic = Logic();
  if (!logic) return;
  if (logic->Hooks().sub_play->OnBackKey()) {
    // The time is kept so that the same back press, seen again within kEscapeAfterMiniGameMs (250
    // ms), does not also open the quit box.
    m_mini_game_closed = GetTickMs();
    return;
  }
  if (GetTickMs() - m_mini_game_closed <= kEscapeAfterMiniGameMs) return;
  logic->Hooks().notices->PushConfirmBox(
      LangMessage(kMsgTitle), LangMessage(kMsgLeaveGame),
      +[](void* context, int result) {
        GameLogic* l = static_cast<GameModePlay*>(context)->Logic();
        // Only a confirming answer quits, and only if the game logic is still there when the box
        // is answered.
        if (result && l) l->Hooks().platform->Execute(kPlatformQuit, 0, 0, "", "", 0);
      },
      this);
}

int GameModePlay::CanClose(int, int) {
  // Without a table session the window may close at once. Otherwise the leave request is sent and
  // the close is refused for now.
  if (!Table_Session()) return 1;
  Leave_Room();
  return 0;
}

void GameModePlay::OnEnterKey() {
  // Goes to the top scene only; the table itself ignores the enter key.
  if (GameMode* top = m_scenes.Top()) top->OnEnterKey();
}

int GameModePlay::OnKeyDown(int key) { return m_scenes.KeyDown(key) ? 1 : 0; }

// ---------------------------------------------------------------- the table model

void GameModePlay::BeforeCardsFreed() {
  // Animations may point at the cards of the hands, melds and pile about to go.
  view.Ani_Stop_All();
  // Only the full version stops animations, which may refer to any table cards; staged cards need
  // only the drag and the selection cleared.
  drag_card = nullptr;
  selection.Clear(false);
}

void GameModePlay::BeforeStagedCardsFreed() {
  drag_card = nullptr;
  selection.Clear(false);
}

void GameModePlay::Reset(int flags) {
  // The model stops the animations first: they may point at cards of the pile as well
  // as of the seats.
  model.Reset(flags);
  // Bit 1 or bit 8 of the flags resets the room change time; Reset(3) includes bit 1.
  if ((flags & 1) || (flags & 8)) room_change_time = 0;
  view.Reset(flags);
  sequencer.Reset();
  sequencer.Clear_Tasks();
  drag_card = nullptr;
  selection.Clear(false);
  // Every slot is reset, not only the first attach_target_count ones, so stale targets cannot
  // reappear.
  for (AttachTarget& t : attach_targets) t = AttachTarget();
  attach_target_count = 0;
}

void GameModePlay::Refresh_Own_Profile() {
  // Copies the whole profile size from the shared account bytes into the own seat; without an own
  // seat nothing changes.
  if (GameVXPlayer* me = MyPlayer()) std::memcpy(me->profile, GameSharedData::Instance()->m_user_info, sizeof(me->profile));
}

void GameModePlay::Mark_Usable() {
  // Marks the own hand's cards against the melds of all seats in the model.
  if (GameVXPlayer* me = MyPlayer()) GameVXPlayer::Mark_Usable_Cards(&me->hand, model.players);
}

// ---------------------------------------------------------------- scenes and panels

void GameModePlay::Show_Scene(int index) {
  Log(LOG_TRACE, "GameModePlay::Show_Scene ... %d", index);
  // Scenes are always shown with page 0 from the table.
  GameSceneLayer::ShowScene(index, 0);
}

void GameModePlay::Hide_Tournament_Scene() {
  Log(LOG_TRACE, "GameModePlay::Show_Scene ... %d", kScenePlayTournament);
  if (GameMode* s = GameSceneLayer::Scene(kScenePlayTournament)) s->Show(0, 0);
}

void GameModePlay::Hide_Panels() {
  for (int i = 0; i < TableView::kPanels; ++i) Close_Panel(i);
}

void GameModePlay::Update_Start_Buttons() {
  // Only while waiting and seated. The host sees start and the others see ready.
  if (!Waiting()) return;
  const GameVXPlayer* me = MyPlayer();
  if (!me) return;
  if (model.my_seat == model.turn.HostSeat()) {
    btn_start.m_hidden = 0;
    btn_ready.m_hidden = 1;
    int others = 0;
    bool all_ready = true;
    for (int s = 0; s < kSeats; ++s) {
      if (s == model.my_seat || !model.players[s]) continue;
      ++others;
      if (model.players[s]->seat.Ready() != 1) all_ready = false;
    }
    const bool can_start = others >= 1 && all_ready;
    // Encodes both parts so either change logs. Example: two others all ready gives 2 * 2 + 1 = 5;
    // one of them not ready gives 4.
    const int32_t shown = others * 2 + (can_start ? 1 : 0);  // logged when either part changes
    if (shown != m_start_logged)
      Log(LOG_TRACE, "GameModePlay::Update_Start_Buttons| start %s: %d others, %s", can_start ? "enabled" : "disabled",
          others, all_ready ? "all ready" : "not all ready");
    m_start_logged = shown;
    SetEnabled(btn_start, can_start);
    // The waiting animation is told to stop once start is possible.
    if (can_start) view.Ani_Wait(0);
  } else {
    btn_ready.m_hidden = 0;
    btn_start.m_hidden = 1;
    // Ready is enabled until the own seat has readied (value 1); the server's seat update then
    // disables it.
    SetEnabled(btn_ready, me->seat.Ready() != 1);
  }
  SetEnabled(btn_change_room, true);
  SetEnabled(btn_exit, true);
}

// ---------------------------------------------------------------- leaving

IGameSession* GameModePlay::Table_Session() const {
  GameLogic* logic = Logic();
  IGameSession* session = logic ? logic->CurrentSession() : nullptr;
  if (!session || !session->IsConnected() || !session->IsLoggedIn()) return nullptr;
  const int32_t kind = session->Info().Kind();
  // Only sessions of kind 1 or 2 carry table traffic; any other kind yields null, as does a
  // disconnected or not logged-in session.
  return kind == 1 || kind == 2 ? session : nullptr;
}

int GameModePlay::Send_Table_Request(Packet& packet) {
  IGameSession* session = Table_Session();
  if (!session) return 0;
  return session->SendNoWait(packet) > 0 ? 1 : 0;
}

void GameModePlay::Leave_Room() {
  if (!Table_Session()) {
    Log(LOG_TRACE, "GameModePlay::Leave_Room| no table connection: back to the lobby");
    // Flag 1 makes Return_To_Lobby go straight to EnterServer(0, -1) when the connection is also
    // gone.
    Return_To_Lobby(1);
    return;
  }
  VXMsg_room_leave_request request;
  Packet packet;
  Build_Packet(request, packet);
  Send_Table_Request(packet);
  Log(LOG_TRACE, "GameModePlay::Leave_Room| 205 sent");
}

void GameModePlay::Return_To_Lobby(int flag) {
  GameLogic* logic = Logic();
  if (!logic) return;
  IGameSession* session = logic->CurrentSession();
  if (session && session->IsConnected()) {
    Log(LOG_TRACE, "GameModePlay::Return_To_Lobby| to the lobby");
    if (GameMode* lobby = logic->LobbyMode()) logic->SetNextMode(lobby, -1);
    // While connected, the mode switch to the lobby is requested first. An account refresh follows
    // only on a kind 1 session entered more than kAccountRefreshAfterMs ago.
    if (session->Info().Kind() == 1 && GetTickMs() - session->EnterTime() > kAccountRefreshAfterMs) {
      Packet refresh(VX_PROTOCOL_ACCOUNT_REFRESH);
      refresh.WriteInt32(0);
      session->SendNoWait(refresh);
    }
    return;
  }
  Log(LOG_TRACE, "GameModePlay::Return_To_Lobby| no connection: back to the master server");
  if (flag) {
    logic->EnterServer(0, -1);
    return;
  }
  // Without flag 1 the master server is reached through the server job, with kind 0 and both
  // selectors -1.
  ServerInfo block;
  block.SetKind(0);
  block.SetSelector1(-1);
  block.SetSelector2(-1);
  logic->EnterServerJob(block);
}

// ---------------------------------------------------------------- sound

void GameModePlay::Play_Sound(const char* file) {
  if (!file || !GameSharedData::Instance()->m_sound_on) return;
  GameLogic* logic = Logic();
  if (!logic) return;
  // Linear search of the sound slots by file name; the first slot with an equal name plays.
  for (int i = 0; i < DXSoundManager::kSlotCount; ++i) {
    const char* f = DXSoundManager::SlotFile(i);
    if (f && std::strcmp(f, file) == 0) {
      logic->Hooks().sound->PlayEffect(i);
      return;
    }
  }
  Log(LOG_WARNING, "[WARNING]: GameModePlay::Play_Sound| %s is not in the sound table", file);
}

// ---------------------------------------------------------------- buttons

void GameModePlay::OnEvent(ZBEventCtrl* sender) {
  // Senders that are not among the layout's buttons are ignored.
  for (const ButtonDef& def : kButtons) {
    if (&ButtonOf(*this, def) != sender) continue;
    OnClick(def.id);
    return;
  }
}

void GameModePlay::OnClick(int id) {
  // The click sound is the buttons' own.
  switch (id) {
    case kControlStart:
    case kControlReady: {
      const bool start = id == kControlStart;
      GLButton& b = start ? btn_start : btn_ready;
      // Guards against stale clicks: outside waiting, or on a hidden or disabled button, nothing
      // is sent.
      if (!Waiting() || b.m_hidden || b.State() == GLButton::kDisabled) return;
      VXMsg_game_ready_request request;
      // The same request carries 0 for start and 1 for ready.
      request.value = start ? 0 : 1;
      Packet packet;
      Build_Packet(request, packet);
      const int sent = Send_Table_Request(packet);
      Log(LOG_TRACE, "GameModePlay::OnEvent| %s: 214 %s", start ? "start" : "ready", sent ? "sent" : "not sent");
      break;
    }
    case kControlExit:
      Log(LOG_TRACE, "GameModePlay::OnEvent| exit");
      Leave_Room();
      break;
    case kControlEmoticon: Show_Scene(kSceneTableEmotion); break;
    case kControlSettings: Show_Scene(kSceneSettingPlay); break;
    case kControlTableShop: Show_Scene(kSceneTableShop); break;
    case kControlHistory: Show_Scene(kSceneHistory); break;
    // Every id not handled here, such as the action and attach buttons, goes to the move handling.
    default: On_Move_Click(id); break;
  }
}
