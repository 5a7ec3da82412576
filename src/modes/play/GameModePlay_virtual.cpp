/*
 * Queues the requests of a staged knock sequence and sends them on the current game session once
 * the staged copy of the own hand is empty. Enter stages the model's copy, and each
 * Process_Player_Action_* call changes that copy through the model's Stage_* methods. PushTask
 * stores a heap copy of each request. RunTask sends the oldest request and sets running, and
 * Process then sends one more per call once kSendSpacingMs has passed, clearing running when the
 * queue is empty. Reset unstages the copy and frees every queued packet; the destructor frees the
 * packets.
 */
#include "modes/play/GameModePlay_virtual.h"

#include "app/GameLogic.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "modes/play/GameModePlay.h"
#include "net/Packet.h"

GameModePlay_virtual::~GameModePlay_virtual() { Clear_Tasks(); }

TableModel* GameModePlay_virtual::Model() const { return m_owner ? &m_owner->model : nullptr; }

void GameModePlay_virtual::Refresh_Buttons(bool clear) {
  if (m_owner) m_owner->Update_Action_Buttons(clear);
}

void GameModePlay_virtual::Enter(int variant_in) {
  TableModel* model = Model();
  if (!model) return;
  model->Stage(variant_in);
  Refresh_Buttons(false);
}

void GameModePlay_virtual::Reset() {
  if (TableModel* model = Model()) model->Unstage();
  Clear_Tasks();
}

// Each queued pointer is a Packet allocated by PushTask, so it is cast back and deleted; clearing
// running also stops Process from sending more.
void GameModePlay_virtual::Clear_Tasks() {
  while (m_tasks.GetCount() > 0) delete static_cast<Packet*>(m_tasks.RemoveHead());
  running = 0;
}

void GameModePlay_virtual::PushTask(const Packet& packet) {
  m_tasks.AddTail(new Packet(packet));
  Log(LOG_TRACE, "GameModePlay_virtual::PushTask %d", m_tasks.GetCount());
}

// Only a session that is connected, logged in and of kind 1 or 2 carries the packet; otherwise it
// is dropped with a warning. Either way the packet is freed here, so callers must not touch it
// afterwards.
void GameModePlay_virtual::Send_Queued(Packet* packet) {
  GameLogic* logic = m_owner ? m_owner->Logic() : nullptr;
  IGameSession* s = logic ? logic->CurrentSession() : nullptr;
  const int kind = s ? s->Info().Kind() : 0;
  if (s && s->IsConnected() && s->IsLoggedIn() && (kind == 1 || kind == 2)) {
    packet->read_pos = 0;
    s->SendAsync(*packet, nullptr, nullptr);
  } else {
    Log(LOG_WARNING, "[WARNING]: GameModePlay_virtual::Process| no game session: a staged move is dropped");
  }
  delete packet;
}

// Returns 0 and sends nothing while a sequence is running, while the staged own seat is missing or
// still holds cards, or when the queue is empty. On success the staged copy is dropped before the
// first send, so the buttons and panel follow the real table again.
int GameModePlay_virtual::RunTask() {
  if (running) return 0;
  TableModel* model = Model();
  const GameVXPlayer* me = model ? model->Staged_Mine() : nullptr;
  if (!me || me->hand.count != 0) return 0;
  Log(LOG_TRACE, "GameModePlay_virtual::RunTask .............(%d)", m_tasks.GetCount());
  auto* first = static_cast<Packet*>(m_tasks.RemoveHead());
  if (!first) return 0;
  model->Unstage();
  Refresh_Buttons(true);
  if (m_owner) m_owner->Close_Panel(0);  // only a shown panel closes
  Send_Queued(first);
  Log(LOG_TRACE, "GameModePlay_virtual::Process .............(%d)", m_tasks.GetCount());
  // Stamping the send time here makes Process wait the full spacing before the second packet.
  last_send = GetTickMs();
  running = 1;
  return 1;
}

void GameModePlay_virtual::Process() {
  if (!running) return;
  // Example: with last_send at 10000 ms, a call at 10650 returns at once, and one at 10700 or
  // later sends the next packet.
  if (TicksSince(last_send) < kSendSpacingMs) return;
  if (auto* next = static_cast<Packet*>(m_tasks.RemoveHead())) {
    Send_Queued(next);
    Log(LOG_TRACE, "GameModePlay_virtual::Process .............(%d)", m_tasks.GetCount());
    last_send = GetTickMs();
  }
  // Checked even when nothing was removed, so running never stays set on an empty queue.
  if (m_tasks.GetCount() == 0) running = 0;
}

// The staged copy decides acceptance: a refused move leaves the buttons untouched and returns 0.
int GameModePlay_virtual::Process_Player_Action_Down(GameVXCardDeck* cards, int seat) {
  Log(LOG_TRACE, "GameModePlay_virtual::Process_Player_Action_Down START");
  TableModel* model = Model();
  if (!model || !model->Stage_Down(cards, seat)) return 0;
  Refresh_Buttons(true);
  Log(LOG_TRACE, "GameModePlay_virtual::Process_Player_Action_Down END");
  return 1;
}

int GameModePlay_virtual::Process_Player_Action_Attach(GameVXCardDeck* cards, int meld_index, int seat,
                                                       int target_seat) {
  Log(LOG_TRACE, "GameModePlay_virtual::Process_Player_Action_Attach START");
  TableModel* model = Model();
  if (!model || !model->Stage_Attach(cards, meld_index, seat, target_seat)) return 0;
  Refresh_Buttons(true);
  Log(LOG_TRACE, "GameModePlay_virtual::Process_Player_Action_Attach END");
  return 1;
}

// Unlike down and attach, an accepted throw refreshes the buttons without clearing them.
int GameModePlay_virtual::Process_Player_Action_Throw(int32_t code, int seat) {
  Log(LOG_TRACE, "GameModePlay_virtual::Process_Player_Action_Throw START");
  TableModel* model = Model();
  if (!model || !model->Stage_Throw(code, seat)) return 0;
  Refresh_Buttons(false);
  Log(LOG_TRACE, "GameModePlay_virtual::Process_Player_Action_Throw END");
  return 1;
}
