#pragma once
#include <cstdint>

#include "framework/ZBEntity.h"
#include "framework/ZBObject.h"
#include "modes/play/TableModel.h"
#include "net/messages/GameVXCardDeck.h"
#include "net/messages/GameVXPlayer.h"

class GameModePlay;
struct Packet;

// Knock mode's sequencer: the player composes a whole finishing sequence of moves on the
// model's staged copy of the table (TableModel::staged), each accepted move queues its
// request, and once the copy shows an empty hand the queue is sent, 700 ms between
// packets. Variant 0 is knock dark (entered by its button, finished by confirm); variant
// 1 is the forced knock (entered when the own turn starts as the knock seat; the last
// throw sends the queue at once).
//
// The staged moves leave without waiting for each other's answers (the server takes them
// in order), so they do not go through the request registry's one-of-a-kind rule.
//
// Main thread only, like the play mode that embeds it; the queued packets leave on the
// game logic's current session from Process, which the play mode calls every frame.
class GameModePlay_virtual : public ZBObject {
 public:
  static constexpr uint32_t kSendSpacingMs = 700;
  enum : int32_t { kKnockDark = TableModel::kStageKnockDark, kForced = TableModel::kStageForced };

  explicit GameModePlay_virtual(GameModePlay* owner = nullptr) : m_owner(owner) {}
  ~GameModePlay_virtual() override;
  GameModePlay_virtual(const GameModePlay_virtual&) = delete;
  GameModePlay_virtual& operator=(const GameModePlay_virtual&) = delete;

  // Knock mode on the model's staged copy; the owner's buttons follow.
  void Enter(int variant);
  // Ends knock mode: the copies go, and so does every staged or still unsent move (a
  // reset never lets staged moves leave later, with another turn's or round's moves).
  void Reset();
  // Drops every queued packet; a sequence being sent stops.
  void Clear_Tasks();
  // Appends a copy of `packet` to the queue.
  void PushTask(const Packet& packet);
  int TaskCount() { return m_tasks.GetCount(); }
  // Queued packet `index` (0 the oldest), null past the end.
  const Packet* TaskAt(int index) { return static_cast<const Packet*>(m_tasks.GetAt(index)); }
  // Starts sending the queue once the own copy holds no card; 1 when it started.
  int RunTask();
  // Every frame: the next queued packet once 700 ms have passed since the last one.
  void Process();

  // The staged moves on the model's copy; each returns 1 when the copy accepted it (and
  // changed), else 0 with nothing changed. The owner's buttons follow an accepted one.
  int Process_Player_Action_Down(GameVXCardDeck* cards, int seat);
  int Process_Player_Action_Attach(GameVXCardDeck* cards, int meld_index, int seat, int target_seat);
  int Process_Player_Action_Throw(int32_t code, int seat);

  int32_t running = 0;
  uint32_t last_send = 0;

 private:
  TableModel* Model() const;
  // Sends one queued packet when the current session can carry it; frees it.
  void Send_Queued(Packet* packet);
  void Refresh_Buttons(bool clear);

  GameModePlay* m_owner;
  ZBEntity m_tasks;  // heap copies of whole packets, oldest first
};
