#pragma once
#include <cstdint>
#include <functional>

#include "app/RoundHistory.h"
#include "modes/play/TableModel.h"

// Follows the table model and writes down each round as this player saw it: the deal
// (another seat's hand only as a count of hidden cards), every accepted move in order,
// the hands shown at the end and the result. A round is handed to the sink once it has
// its result, or as cut when it ends without one: a new deal comes first, or the table
// is left or reset (the player left, the connection dropped).
//
// It reads only the model, after the model applied a packet: nothing here decodes a
// packet, and nothing the model was not shown can reach a record.
//
// Threads: main thread only, like the model it follows.
class RoundRecorder : public ITableChangeListener {
 public:
  using Sink = std::function<void(const round_history::Round&)>;
  void SetSink(Sink sink) { m_sink = std::move(sink); }
  // The seconds-since-1970 clock a deal is stamped with (tests fix it).
  void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

  void OnTableChanges(const TableModel& model, const TableChanges& changes) override;
  void BeforeTableReset(const TableModel& model) override;

  bool Recording() const { return m_open; }
  const round_history::Round& Current() const { return m_round; }

 private:
  void Begin(const TableModel& model);
  void Finish(round_history::RoundEnd end);
  void Add(round_history::MoveKind kind, int seat, std::vector<int8_t> cards, int target_seat = -1,
           int target_meld = -1);
  // The seat was dealt into the recorded round; InRound: and the round is open.
  bool Dealt(int seat) const;
  bool InRound(int seat) const;
  // The pile and the melds as the model holds them after a packet: the next
  // packet's pile take and attached cards are told apart from them.
  void Remember(const TableModel& model);

  Sink m_sink;
  std::function<int64_t()> m_clock;
  round_history::Round m_round;
  bool m_open = false;
  bool m_over = false;  // the round-ending throw or the last turn's end was seen
  int m_turn_seat = -1;
  std::vector<int8_t> m_pile;
  std::vector<int8_t> m_melds[TableModel::kSeats][GameVXPlayer::kMaxMelds];
};
