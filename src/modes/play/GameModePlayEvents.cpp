// The table events from the server. Every seat, rank and index that arrives on the
// wire is checked before it indexes anything; an event that names an empty seat
// changes nothing of that seat.
#include <cstring>
#include <string>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "app/VXSceneIds.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "modes/play/GameModePlay.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXPlayerAction.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"
#include "net/messages/VXType_user_info.h"

namespace {

constexpr int kMsgTitle = 0;

// The player at `seat` is on the own block list: the table shows none of their chat and
// emoticons (the server relays no chat of theirs to us; emoticons it relays to all).
bool SeatBlocked(const GameVXPlayer* player) {
  if (!player) return false;
  // The account id is read up to 30 bytes, so an id that fills all 30 bytes with no terminator
  // still forms a string without reading past the field.
  const std::string id(player->AccountId(), strnlen(player->AccountId(), 30));
  return GameSharedData::Instance()->m_blocks.Contains(id);
}
constexpr int kMsgReported = 174;
constexpr int kMsgKicked = 218;
// An emoticon index names a set, so On_Table_Emoticon checks it against the number of sets and
// checks the variant against kEmotionsPerSet.
constexpr int kEmoticons = kEmotionSets;  // the sets; each holds nine emotions
constexpr int kEmotionsPerSet = 9;
constexpr int kAttackItems = 12;
// On_Game_Turn reads the int32 at this profile offset; a value below 1 keeps the change button
// hidden.
constexpr size_t kCardChangeItemOffset = 228;  // the card-change items in the profile
// Special_Warning_Kind tries these codes in this order, before the mission card; a match gives
// warning kind 0.
constexpr int32_t kSpecialCards[2] = {0, 49};

// A seat is valid in the range 0 to kSeats - 1; it is checked before any event's seat is passed to
// Player or the view.
bool ValidSeat(int32_t seat) { return seat >= 0 && seat < GameModePlay::kSeats; }

// Used only for trace lines; an unknown action prints "?".
const char* ActionName(int32_t action) {
  switch (action) {
    case VX_ACTION_DRAW: return "draw";
    case VX_ACTION_DOWN: return "down";
    case VX_ACTION_ATTACH: return "attach";
    case VX_ACTION_THROW: return "throw";
    case VX_ACTION_END: return "end";
    default: return "?";
  }
}

// "c1 c2 ..." of a deck's codes, for the trace lines the tests follow.
void CodesText(const GameVXCardDeck& deck, char* out, size_t size) {
  // The text is built in place: each code is appended after a space, so a deck with codes 3 and 17
  // gives "3 17". Null card slots are skipped. The loop also stops at kCapacity, even when count
  // is larger.
  size_t used = 0;
  // The buffer holds an empty string even when the deck is empty, so size must be at least 1.
  out[0] = 0;
  for (int i = 0; i < deck.count && i < GameVXCardDeck::kCapacity; ++i) {
    const VXType_card* c = deck.cards[i];
    if (!c) continue;
    const int n = std::snprintf(out + used, size - used, used ? " %d" : "%d", c->code);
    // Once snprintf reports that the rest of the buffer is too small, no further codes are
    // appended.
    if (n < 0 || static_cast<size_t>(n) >= size - used) break;
    used += static_cast<size_t>(n);
  }
}

}  // namespace

int GameModePlay::OnPacket(Packet* packet) {
  // Every path returns 1, including a null packet and a packet the filter drops.
  if (!packet) return 1;
  if (!Table_Accepts_Packet(packet->id, model.table_ready != 0)) {
    // Among the rejected packets, only the table-scoped ids from tournament table to tournament
    // end leave a trace line.
    if (packet->id >= VX_PROTOCOL_TOURNAMENT_TABLE && packet->id <= VX_PROTOCOL_TOURNAMENT_END)
      Log(LOG_TRACE, "GameModePlay::OnPacket| %d dropped: the table is not known yet", packet->id);
    return 1;
  }
  // Each handler parses the packet from its first byte.
  packet->read_pos = 0;
  // The own account is set before every dispatch, so the model can resolve my_seat from the
  // current account.
  model.SetOwnAccount(GameSharedData::Instance()->AccountId());
  switch (packet->id) {
    case VX_PROTOCOL_TOURNAMENT_TABLE: On_Tournament_Table(*packet); break;
    case VX_PROTOCOL_ROOM_LEAVE: On_Room_Leave(*packet); break;
    case VX_PROTOCOL_TABLE_INFO: On_Table_Info(*packet); break;
    case VX_PROTOCOL_TABLE_PLAYER: On_Table_Player(*packet); break;
    case VX_PROTOCOL_TABLE_CHAT: On_Table_Chat(*packet); break;
    case VX_PROTOCOL_TABLE_EMOTICON: On_Table_Emoticon(*packet); break;
    case VX_PROTOCOL_TABLE_ITEM_ATTACK: On_Item_Attack(*packet); break;
    case VX_PROTOCOL_TABLE_REPORT: On_Table_Report(*packet); break;
    case VX_PROTOCOL_TABLE_ITEMS: On_Table_Items(*packet); break;
    case VX_PROTOCOL_CARD_CHANGE: On_Card_Change(*packet); break;
    case VX_PROTOCOL_GAME_READY: On_Game_Ready(*packet); break;
    case VX_PROTOCOL_GAME_TURN: On_Game_Turn(*packet); break;
    case VX_PROTOCOL_GAME_PLAYER_ACTION: On_Player_Action(*packet); break;
    case VX_PROTOCOL_GAME_START: On_Game_Start(*packet); break;
    case VX_PROTOCOL_GAME_RESULT: On_Game_Result(*packet); break;
    case VX_PROTOCOL_GAME_RANKING: On_Game_Ranking(*packet); break;
    case VX_PROTOCOL_GAME_RESULT_CLOSE: On_Result_Close(*packet); break;
    case VX_PROTOCOL_TOURNAMENT_END: On_Tournament_End(*packet); break;
    default: break;  // 202 passes the filter and means nothing here; 204 is awaited by its sender
  }
  return 1;
}

// ---------------------------------------------------------------- seats

void GameModePlay::On_Table_Info(Packet& packet) {
  TableChanges changes;
  // A packet the model cannot apply changes neither the view nor the sequencer.
  if (!model.Apply(packet, &changes)) return;
  view.OnChanges(changes);  // the seats' frames and extras, the coin over the stock
  const int32_t mode = changes.Find(TableChangeKind::kTableReplaced)->a;
  // In mode 0, the sequencer is reset and its queued tasks are dropped, so no animation from
  // before the table replacement plays on.
  if (mode == 0) {
    sequencer.Reset();
    sequencer.Clear_Tasks();
  }
  GameLogic* logic = Logic();
  for (const TableChange& c : changes) {
    if (c.kind != TableChangeKind::kSeatTaken) continue;
    // The shared user info takes the own seat's profile only in mode 0, and only while this mode
    // is the logic's current mode.
    if (mode == 0 && c.seat == model.my_seat && logic && logic->CurrentMode() == this)
      std::memcpy(GameSharedData::Instance()->m_user_info, Player(c.seat)->profile, kUserInfoSize);
  }
  // Usability and the start buttons depend on who is seated, so they are recomputed after every
  // table info.
  Mark_Usable();
  Update_Start_Buttons();
  // A tournament table entered while its round is being played: the status popup shown
  // on entering would cover the action panel (the throw button) for the whole round.
  if (In_Tournament() && model.room.TableState() == 2) Hide_Tournament_Scene();
  // The own hand as it arrived: after entering mid-round it is the live round's.
  char hand[GameVXCardDeck::kCapacity * 4 + 1] = {};
  if (const GameVXPlayer* me = MyPlayer()) CodesText(me->hand, hand, sizeof(hand));
  Log(LOG_TRACE,
      "GameModePlay::OnPacket| 206 table info mode %d: %d seated, own seat %d, host %d, state %d, "
      "turn of seat %d, stock %d, hand %s",
      mode, model.Seated(), model.my_seat, model.turn.HostSeat(), model.room.TableState(), model.turn.TurnSeat(),
      model.Stock_Left(), hand);
}

void GameModePlay::On_Table_Player(Packet& packet) {
  TableChanges changes;
  model.Apply(packet, &changes);
  const TableChange* taken = changes.Find(TableChangeKind::kSeatTaken);
  // A player packet that yields no kSeatTaken change updates only the model: the view and the
  // buttons stay as they are.
  if (!taken) return;
  view.OnChanges(changes);
  Mark_Usable();
  Update_Start_Buttons();
  int32_t character = 0;
  // memcpy reads the int32 whatever the alignment of the profile bytes.
  std::memcpy(&character, Player(taken->seat)->profile + kUserCharacter, 4);
  Log(LOG_TRACE, "GameModePlay::OnPacket| 207 player mode %d on seat %d (own seat %d), character %d", taken->a,
      taken->seat, model.my_seat, character);
}

// ---------------------------------------------------------------- table-side services

void GameModePlay::On_Tournament_Table(Packet& packet) {
  TableChanges changes;
  model.Apply(packet, &changes);
  // Only a packet that changed the tournament data reaches the scene handling below.
  if (!changes.Has(TableChangeKind::kTournament)) return;
  // The tournament scene is hidden only when all three hold: the table state is not 5, the
  // tournament kind is at least 2 and its status is at least 6.
  if (model.room.TableState() != 5 && model.tournament.Kind() >= 2 && model.tournament.Status() >= 6)
    Hide_Tournament_Scene();
  GameMode* scene = GameSceneLayer::Scene(kScenePlayTournament);
  // A tournament scene that is showing gets OnHook(0), so it reacts to the new tournament data.
  if (scene && scene->IsShow()) scene->OnHook(0);
}

void GameModePlay::On_Room_Leave(Packet& packet) {
  VXMsg_room_leave_event msg;
  msg.Read(packet);
  if (!msg.ok) return;
  GameSharedData* d = GameSharedData::Instance();
  // Both the shared user info and the own seat's profile take the server's copy before the lobby
  // is entered.
  std::memcpy(d->m_user_info, msg.user_info, kUserInfoSize);
  if (GameVXPlayer* me = MyPlayer()) std::memcpy(me->profile, msg.user_info, kUserInfoSize);
  Play_Sound("./snd/snd_room_out.mp3");
  Log(LOG_TRACE, "GameModePlay::OnPacket| 205 room left%s", msg.kicked ? " (put out)" : "");
  GameLogic* logic = Logic();
  // A kicked player sees the notice box; a plain leave only plays the sound.
  if (msg.kicked && logic) logic->Hooks().notices->PushBox(LangMessage(kMsgTitle), 0, LangMessage(kMsgKicked), 1, 0);
  Return_To_Lobby(1);
}

void GameModePlay::On_Table_Chat(Packet& packet) {
  VXMsg_table_chat msg;
  // A line that is cut short, empty, longer than 253 bytes or not UTF-8 shows nothing.
  if (!msg.Read(packet) || !ValidSeat(msg.seat) || !ChatLineValid(msg.text, sizeof(msg.text))) {
    // This warning covers a failed read, a bad seat and a bad line alike.
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 208 seat %d dropped", msg.seat);
    return;
  }
  // The seat is validated first, because Player indexes by it; an empty seat is never treated as
  // blocked.
  if (SeatBlocked(Player(msg.seat))) {
    Log(LOG_TRACE, "GameModePlay::OnPacket| 208 chat of seat %d hidden: blocked", msg.seat);
    return;
  }
  view.ShowChat(msg.seat, msg.text);
  // The length is taken from the text the view stored, not from the packet.
  Log(LOG_TRACE, "GameModePlay::OnPacket| 208 chat of seat %d, %zu bytes", msg.seat, strlen(view.ChatText(msg.seat)));
}

void GameModePlay::On_Table_Emoticon(Packet& packet) {
  VXMsg_table_emoticon msg;
  if (!msg.Read(packet)) return;
  // Each index must lie in its own range: the emoticon in 0 to kEmoticons - 1 and the variant in 0
  // to 8. For example, variant 9 is dropped.
  if (!ValidSeat(msg.seat) || msg.emoticon < 0 || msg.emoticon >= kEmoticons || msg.variant < 0 ||
      msg.variant >= kEmotionsPerSet) {
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 209 seat %d emoticon %d variant %d dropped", msg.seat,
        msg.emoticon, msg.variant);
    return;
  }
  if (SeatBlocked(Player(msg.seat))) {
    Log(LOG_TRACE, "GameModePlay::OnPacket| 209 emoticon of seat %d hidden: blocked", msg.seat);
    return;
  }
  view.Ani_Emoticon(msg.seat, msg.emoticon, msg.variant);
  Log(LOG_TRACE, "GameModePlay::OnPacket| 209 emoticon of seat %d: set %d, emotion %d", msg.seat, msg.emoticon,
      msg.variant);
}

void GameModePlay::On_Item_Attack(Packet& packet) {
  TableChanges changes;
  model.Apply(packet, &changes);
  const TableChange* c = changes.Find(TableChangeKind::kChips);
  if (!c) return;
  // The balance logged and stored is the balance of the sending seat, c->seat; the targeted seat
  // is c->b.
  const int64_t chips = Player(c->seat)->Chips();
  Log(LOG_TRACE, "GameModePlay::OnPacket| 210 item %d from seat %d at seat %d, balance %lld", c->a, c->seat, c->b,
      static_cast<long long>(chips));
  // The shared chip count follows the table only when the own seat sent the item.
  if (c->seat == model.my_seat) GameSharedData::Instance()->SetUser64(kUserChips, chips);
  // The view runs after the balance is stored.
  view.OnChanges(changes);  // the item's flight
}

void GameModePlay::On_Table_Report(Packet& packet) {
  VXMsg_table_report msg;
  msg.Read(packet);
  if (!msg.ok) return;
  GameSharedData* d = GameSharedData::Instance();
  // The report reply replaces the whole shared user info.
  std::memcpy(d->m_user_info, msg.user_info, kUserInfoSize);
  char name[31];
  std::memcpy(name, msg.name, 30);
  // The name field is 30 bytes and may lack a terminator, so a 31-byte copy is ended by hand.
  name[30] = 0;
  d->AddReport(name, 0, true);
  // The notice's last two arguments differ from the kick notice (0, 1000 here, against 1, 0
  // there).
  if (GameLogic* logic = Logic()) logic->Hooks().notices->PushBox(LangMessage(kMsgTitle), 0, LangMessage(kMsgReported), 0, 1000);
}

void GameModePlay::On_Table_Items(Packet& packet) {
  VXMsg_table_items msg;
  if (!msg.Read(packet) || !msg.ok) return;
  // The whole item array overwrites the inventory part of the shared user info.
  std::memcpy(GameSharedData::Instance()->m_user_info + kUserInventory, msg.items, sizeof(msg.items));
  TableChanges changes;
  model.Apply(packet, &changes);
}

void GameModePlay::On_Card_Change(Packet& packet) {
  VXMsg_card_change_event msg;
  if (!msg.Read(packet) || !msg.ok) return;
  std::memcpy(GameSharedData::Instance()->m_user_info + kUserInventory, msg.items, sizeof(msg.items));
  TableChanges changes;
  model.Apply(packet, &changes);
  const TableChange* c = changes.Find(TableChangeKind::kCardsChanged);
  // Only a change that actually replaced cards drops the dragged card and recomputes usability;
  // c->a is the number replaced.
  if (c && c->b) {
    drag_card = nullptr;
    Mark_Usable();
    Log(LOG_TRACE, "GameModePlay::OnPacket| 213 card change: %d cards replaced", c->a);
  }
  // The sound plays and the change button is hidden even when no card was replaced.
  Play_Sound("./snd/snd_card_table.mp3");
  btn_change.m_hidden = 1;
}

// ---------------------------------------------------------------- the round

void GameModePlay::On_Game_Ready(Packet& packet) {
  TableChanges changes;
  model.Apply(packet, &changes);
  const TableChange* c = changes.Find(TableChangeKind::kSeatReady);
  // Packets without a kSeatReady change leave the view and the buttons as they are.
  if (!c) return;
  view.OnChanges(changes);
  Update_Start_Buttons();
  Log(LOG_TRACE, "GameModePlay::OnPacket| 214 seat %d ready", c->seat);
}

void GameModePlay::On_Game_Turn(Packet& packet) {
  TableChanges changes;
  model.Apply(packet, &changes);
  const TableChange* c = changes.Find(TableChangeKind::kTurnStarted);
  if (!c) return;
  const int32_t seat = c->seat;
  const int32_t my_seat = model.my_seat;
  GameVXPlayer* p = Player(seat);
  // The view restarts the turn indicator for every turn, including a turn on an empty seat.
  view.OnChanges(changes);  // the turn indicator starts again
  if (p) {
    if (seat != my_seat) {
      Play_Sound("./snd/snd_nextplayer.mp3");
    } else {
      Play_Sound("./snd/snd_myturn.mp3");
      if (GameSharedData::Instance()->m_vibrator_on) Play_Sound("./snd/snd_myturn_vibrate.mp3");
      // An Escape pressed as the turn arrives was meant for what was on screen before
      // it: for a moment it does not ask to leave the table.
      m_mini_game_closed = GetTickMs();
      if (GameLogic* logic = Logic()) {
        logic->Hooks().notices->OnOwnTurn();
        logic->Hooks().screen->RequestAttention("own turn");
      }
      // On the own turn, panels 1 and 2 are closed. When the automatic stage belongs to the own
      // seat, knock mode opens with panel 0.
      Close_Panel(1);
      Close_Panel(2);
      if (model.turn.AutoStageSeat() == my_seat) {
        Enter_Knock_Mode(1);
        Show_Panel(0);
      }
    }
  }
  int32_t change_items = 0;
  if (p) std::memcpy(&change_items, p->profile + kCardChangeItemOffset, 4);
  // The change button shows only on the own turn, outside tournaments, with no melds laid, before
  // any draw in this turn, and with at least one change item. For example, own seat, no melds,
  // DrawnTurnId 0 and 2 items shows it; after a draw, DrawnTurnId 1 hides it.
  const bool hide_change = !p || In_Tournament() || p->meld_count > 0 || seat != my_seat ||
                           p->seat.DrawnTurnId() >= 1 || change_items < 1;
  btn_change.m_hidden = hide_change ? 1 : 0;
  // Update_Action_Buttons is called with false here; throw, end and result call it with true.
  Update_Action_Buttons(false);
  Log(LOG_TRACE, "GameModePlay::OnPacket| 215 turn of seat %d (own seat %d), limit %d s, stock %d", seat, my_seat,
      model.room.TurnSeconds(), model.Stock_Left());
}

bool GameModePlay::In_Any_Meld(int32_t code) const {
  for (const GameVXPlayer* p : model.players) {
    if (!p) continue;
    // At most kMaxMelds melds are scanned, even if meld_count is larger, and null meld slots are
    // skipped.
    for (int m = 0; m < p->meld_count && m < GameVXPlayer::kMaxMelds; ++m)
      if (p->melds[m] && p->melds[m]->Index_Of(code) >= 0) return true;
  }
  return false;
}

int GameModePlay::Special_Warning_Kind(int32_t thrown) const {
  // A code outside the pack gives -1, meaning no warning.
  if (!IsPackCode(thrown)) return -1;
  int32_t same_rank = 0;
  // seen has 13 slots and is indexed by the thrown card's rank, so CardRank must return 0 to 12
  // for pack codes.
  int32_t seen[13] = {};
  bool suit_on_table = false;
  // same_rank counts the table's meld cards that share the thrown rank; suit_on_table records
  // whether any of them shares its suit.
  model.ForEachMeldCard([&](const VXType_card& c, int) {
    if (!IsPackCode(c.code)) return;
    if (c.Rank() == CardRank(thrown)) ++same_rank;
    if (c.Suit() == CardSuit(thrown)) suit_on_table = true;
  });
  if (suit_on_table) seen[CardRank(thrown)] = 1;
  // The first special card that no meld holds and that the throw feeds gives 0. Only after that is
  // the mission card tried, giving 1.
  for (int32_t special : kSpecialCards)
    if (!In_Any_Meld(special) && GameVXCardDeck::Feeds_Special(special, &model.pile, thrown, same_rank, seen)) return 0;
  if (IsPackCode(model.mission_card) && !In_Any_Meld(model.mission_card) &&
      GameVXCardDeck::Feeds_Special(model.mission_card, &model.pile, thrown, same_rank, seen))
    return 1;
  return -1;
}

void GameModePlay::On_Player_Action(Packet& packet) {
  VXMsg_player_action_event ev;
  // Read returns whether the whole event was read; ok says whether the event is usable at all.
  const int whole = ev.Read(packet);
  // The per-action handler reads the event again from its start.
  packet.read_pos = 0;
  if (!ev.ok) {
    // Only the moves' side has something to do (its debug line, a dropped sequence).
    On_Move_Result(packet);
    return;
  }
  // An incomplete event is still handled; it only adds a warning line.
  if (!whole) Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 216 action %d incomplete", ev.action);
  btn_change.m_hidden = 1;
  choice_buttons.HideAll();
  attach_target_count = 0;
  drag_card = nullptr;  // the hands change
  Log(LOG_TRACE, "GameModePlay::OnPacket| 216 %s by seat %d, card %d", ActionName(ev.action), ev.seat,
      ev.card.code);
  const bool end = ev.action == VX_ACTION_END;
  // On the end action, the turn warning stops and queued tasks are dropped before On_Move_Result
  // runs.
  if (end) {
    view.Ani_Turn_Warning(false);
    sequencer.Clear_Tasks();
  }
  On_Move_Result(packet);
  // Cleared again after On_Move_Result, because the hands have just changed.
  drag_card = nullptr;
  if (ev.action == VX_ACTION_THROW || end) {
    sequencer.Reset();
    Update_Action_Buttons(true);
    Close_Panel(0);
  }
  // The warning is checked only for a throw that does not end the round and has an event of -1.
  // The pile card sweats for a throw from any seat; the throw warning plays only for the own seat.
  if (ev.action == VX_ACTION_THROW && ev.round_end == 0 && ev.event == -1) {
    const int kind = Special_Warning_Kind(ev.card.code);
    if (kind >= 0) {
      if (ev.seat == model.my_seat) view.Ani_Own_Throw_Warning(kind);
      const int at = model.pile.Index_Of(ev.card.code);
      if (at >= 0) view.Ani_Card_Sweat(model.pile.cards[at], 5);
    }
  }
}

void GameModePlay::On_Game_Start(Packet& packet) {
  // The panels and the sequencer are reset before the model applies the deal.
  Play_Sound("./snd/snd_game_start.mp3");
  Play_Sound("./snd/snd_shuffle_card.mp3");
  btn_change.m_hidden = 1;
  Hide_Tournament_Scene();
  Close_Panel(1);
  Close_Panel(2);
  sequencer.Reset();
  Show_Panel(0);
  TableChanges changes;
  model.Apply(packet, &changes);  // the seats go first (the animations stop with them)
  attach_target_count = 0;
  choice_buttons.HideAll();
  Mark_Usable();
  view.OnChanges(changes);  // the deal, the mission card's flight
  char hand[GameVXCardDeck::kCapacity * 4 + 1] = {};
  if (const GameVXPlayer* me = MyPlayer()) CodesText(me->hand, hand, sizeof(hand));
  Log(LOG_TRACE, "GameModePlay::OnPacket| 217 game start: own seat %d, host %d, mission card %d, stock %d, hand %s",
      model.my_seat, model.turn.HostSeat(), model.mission_card, model.Stock_Left(), hand);
}

void GameModePlay::On_Game_Result(Packet& packet) {
  // The sequencer and the action panel are stopped before the model applies the result, so no move
  // animation runs over the result panel.
  sequencer.Reset();
  Update_Action_Buttons(true);
  Close_Panel(0);
  view.Ani_Gold_Coins(false);
  drag_card = nullptr;
  TableChanges changes;
  model.Apply(packet, &changes);
  view.OnChanges(changes);  // the winner's crown and banner, the seats that advance
  Show_Panel(1);
  const TableChange* result = changes.Find(TableChangeKind::kResult);
  // A result without a kResult change logs winner -1.
  Log(LOG_TRACE, "GameModePlay::OnPacket| 218 result: winner seat %d, own seat %d", result ? result->a : -1,
      model.my_seat);
  // Each occupied seat's settlement and hand are traced, including seats other than the own.
  for (int s = 0; s < kSeats; ++s) {
    const GameVXPlayer* p = model.players[s];
    if (!p) continue;
    char hand[GameVXCardDeck::kCapacity * 4 + 1];
    CodesText(p->hand, hand, sizeof(hand));
    Log(LOG_TRACE, "GameModePlay::OnPacket| 218 seat %d: settlement %lld, hand %s", s,
        static_cast<long long>(p->seat.Settlement()), hand);
  }
}

void GameModePlay::On_Game_Ranking(Packet& packet) {
  // The result panel (1) gives way to the ranking panel (2).
  Close_Panel(1);
  TableChanges changes;
  model.Apply(packet, &changes);
  Show_Panel(2);
  Log(LOG_TRACE, "GameModePlay::OnPacket| 219 ranking");
}

void GameModePlay::On_Result_Close(Packet& packet) {
  // Closing panel 2 ends the result sequence begun by the result packet.
  Close_Panel(2);
  TableChanges changes;
  model.Apply(packet, &changes);
  Log(LOG_TRACE, "GameModePlay::OnPacket| 220 result closed");
}

void GameModePlay::On_Tournament_End(Packet& packet) {
  TableChanges changes;
  model.Apply(packet, &changes);
  // The tournament scene is shown only when at least two rounds are counted.
  if (model.progress.Rounds() >= 2) Show_Scene(kScenePlayTournament);
  Log(LOG_TRACE, "GameModePlay::OnPacket| 221 tournament end");
}
