#pragma once
// One tournament's details (scene 20, right-side popup, lobby): its record, the start,
// entrants, fee and pool, and the buttons register, cancel registration, enter, prize,
// details and rules.
//
// Which of register / cancel / enter shows follows the record and the registrations:
// registered and seating -> enter, registered and open -> cancel, not registered and
// open -> register, none otherwise.
//
// A sit-and-go registration whose answer says outcome 0 prepares the table entry at once:
// the seat request (204) and the record are kept in GameSharedData::m_tournament_entry
// for table play, and the entry of that tournament sends that request and hands table
// play that record. A cancel of the tournament, or the entry, clears it.
//
// Register (200), cancel (201) and enter (204) are waited for on a runner worker with the
// loading overlay up (Route::kJob); their answers are applied here on the main thread:
// the balances and the record, the registrations (kept in the per-account file) and the
// tournament list's cards. One of them is out at a time, so a second click while one is
// pending sends nothing; a fee above the chips is refused with message 86 before
// anything is sent. An entry that went through hands the table to table play.
//
// The seating call (the server's notice that a tournament the player entered starts)
// arrives as kChangeTournamentRecord: the popup refreshes the tournament when it shows
// it, then asks whether to enter now (message 145; outside table play) or says so
// (message 144; at a table). A login that finds the player in a tournament in play
// (kChangeOpenTournament, the id in the account block) asks the same. Entering from
// another server goes to the tournament server first.
//
// Main thread only.
#include <cstdint>

#include "net/messages/VXTournamentMessages.h"
#include "scenes/GameScene.h"

class VXScene_tournament_info : public GameScene {
 public:
  enum Control { kEnter = 1, kRegister, kCancel, kPrize, kDetails, kRules, kNameText, kValueTexts };
  // The kind shared by the three waited requests: one of them is out at a time.
  static constexpr int32_t kEntryKind = VX_PROTOCOL_TOURNAMENT_REGIST * 100;

  VXScene_tournament_info();

  // Stores a record to show (the list's card was tapped).
  void SetRecord(const VXType_tournament_info& record);
  // A pushed record: stored when it is the shown tournament.
  void Refresh(const VXType_tournament_info& record);
  const VXType_tournament_info& Record() const { return m_record; }
  bool Registered() const;
  const std::string& StartText() const { return m_start_text; }
  const char* DetailsText() const { return m_details; }

  // The language message naming a status: 1 cancelled, 4 registration open, 5 entering,
  // 6 closed; -1 for any other.
  static int StatusMessage(int32_t status);

  void Register();
  void CancelRegistration();
  // Enters the table of tournament `id` (the shown one, or the one of a seating call).
  void Enter(int32_t id);

 public:
  void OnInvalidate(int reason) override;

 protected:
  int BuildWidgets() override;
  void DrawScene() override;
  void OnClick(int id) override;
  // Shown with a record (the list's card was tapped): SetRecord; told one: Refresh.
  bool OnSubject(bool showing) override;

 private:
  void Store(const VXType_tournament_info& record);
  void RequestDetails();
  void OnDetails(Packet& reply);
  void OnRegistered(Packet& reply);
  void OnCancelled(Packet& reply);
  // The answer to the seat request for tournament `id`.
  void OnEntered(Packet& reply, int32_t id);
  void OnNoAnswer();
  // The balances and the record of a 200/201 answer; false for a refusal.
  bool ApplyEntryReply(Packet& reply, VXMsg_tournament_entry_reply* out);
  void SendEnter(int32_t id);
  void SeatingCall(const VXType_tournament_info& record);
  // The freshest record known of tournament `id`.
  VXType_tournament_info KnownRecord(int32_t id) const;

  VXType_tournament_info m_record;
  std::string m_start_text;
  static constexpr int kRowCount = 4;  // start, entrants, fee, pool

  char m_details[VXTournamentMessages::kDetailsSize] = {};
};
