/*
 * Shows one tournament's record in the side popup and carries out the player's actions on it.
 * Store is the only way a record reaches the screen: it formats the start, name and value texts
 * once, then picks which of the enter, cancel and register buttons shows from the status and the
 * registrations in GameSharedData. Register, cancel and enter share kEntryKind, so each checks
 * Pending first. Their answers update the balances, the registrations, the prepared table entry
 * and the list scene. Pushed records and the login's open tournament arrive through OnInvalidate
 * and end in SeatingCall, which either gives a notice at a table or asks whether to enter.
 */
#include "scenes/VXScene_tournament_info.h"

#include <cstring>
#include <ctime>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "modes/play/EnterTable.h"
#include "net/IGameSession.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_tournament_info;
constexpr int kMsgRequestFailed = 142;
constexpr int kMsgNotEnoughChips = 86;
constexpr int kTournamentServerKind = 2;

// Values are right-aligned so that they all end at x 1240, while the labels drawn in DrawScene
// start at x 700.
constexpr int kValueAlign = GLFont::kAlignRight | GLFont::kAlignVCentre;

// The four value texts sit 62 units apart from y 200, the same step DrawScene uses for their
// labels, so each label lines up with its value. Enter, register and cancel share one position at
// (852, 600), and Store shows at most one of them, because their conditions exclude each other.
constexpr SceneWidget kLayout[] = {
    Picture("popup_side.png", 660, 0),
    // The tournament's name and, right of their labels, the start, the entrants, the fee
    // and the prize pool.
    Text(S::kNameText, 970, 110, 34, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite),
    Text(S::kValueTexts, 1240, 200, 28, kValueAlign, kGoldSoft),
    Text(S::kValueTexts + 1, 1240, 262, 28, kValueAlign, kGoldSoft),
    Text(S::kValueTexts + 2, 1240, 324, 28, kValueAlign, kGoldSoft),
    Text(S::kValueTexts + 3, 1240, 386, 28, kValueAlign, kGoldSoft),
    Button(S::kEnter, "btn_b_y.png", 852, 600, 146, 28),
    Button(S::kRegister, "btn_b_y.png", 852, 600, 147, 28),
    Button(S::kCancel, "btn_b_g.png", 852, 600, 148, 28),
    Button(S::kPrize, "btn_n_b.png", 700, 500, 149, 22, LabelStyle::kLight),
    Button(S::kDetails, "btn_n_b.png", 880, 500, 81, 22, LabelStyle::kLight),
    Button(S::kRules, "btn_n_b.png", 1060, 500, 151, 22, LabelStyle::kLight),
    Close("btn_close_b.png", 1170, 8),
};

// The RGBA colour DrawScene uses for the value labels.
constexpr float kPale[4] = {0.8f, 0.86f, 1.0f, 1.0f};

// Hides and disables the button together, so a hidden button cannot be clicked either. A null
// button is ignored.
void SetShown(GLButtonImage* b, bool shown) {
  if (!b) return;
  b->m_hidden = shown ? 0 : 1;
  b->m_enabled = shown ? 1 : 0;
}

}  // namespace

VXScene_tournament_info::VXScene_tournament_info() : GameScene(kSceneTournamentInfo, kLayout) {}

// Applies the held record to the newly built widgets, since Store writes into them through SetText
// and ButtonOf.
int VXScene_tournament_info::BuildWidgets() {
  Store(m_record);
  return 1;
}

// Ids below 1 mean no tournament is held, so the registrations are not searched for them.
bool VXScene_tournament_info::Registered() const {
  return m_record.TournamentId() >= 1 &&
         GameSharedData::Instance()->FindRegistration(m_record.TournamentId()) != nullptr;
}

// Clears the details text first, so the last tournament's details are not kept for the new one.
void VXScene_tournament_info::SetRecord(const VXType_tournament_info& record) {
  m_details[0] = 0;
  Store(record);
}

// Showing with a subject replaces the held record whatever its id. Being told one only refreshes
// when the ids match, so a push for another tournament leaves the popup as it is. Without a
// subject record nothing changes and false is returned.
bool VXScene_tournament_info::OnSubject(bool showing) {
  const VXType_tournament_info* record = Subject<kSceneTournamentInfo>();
  if (!record) return false;
  if (showing)
    SetRecord(*record);
  else
    Refresh(*record);
  return true;
}

// Ignores pushes without an id or for another tournament; unlike SetRecord, it keeps the details
// text.
void VXScene_tournament_info::Refresh(const VXType_tournament_info& record) {
  if (record.TournamentId() < 1 || record.TournamentId() != m_record.TournamentId()) return;
  Store(record);
}

void VXScene_tournament_info::Store(const VXType_tournament_info& record) {
  m_record = record;
  // Kinds 2 and above, which get the SNG name and the sit-and-go rules page, show a language
  // message instead of a start time.
  if (record.Kind() >= 2) {
    m_start_text = LangMessage(158);
  } else {
    // The start is read as seconds since the epoch and shown in local time as day/month
    // hour:minute, with one added to tm_mon because it counts from 0. For example, 7 March at
    // 14:05 gives "07/03 14:05".
    const time_t start = static_cast<time_t>(record.StartTime());
    struct tm local = {};
    localtime_r(&start, &local);
    m_start_text = FormatString("%02d/%02d %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_hour, local.tm_min);
  }
  // The texts drawn, made here rather than every frame.
  SetText(kNameText, FormatString(record.Kind() >= 2 ? "SNG%07d" : "MTT%07d", record.TournamentId()));
  SetText(kValueTexts, m_start_text);
  // Entrants over capacity, for example "37 / 90". The entrants are cast to long long to match
  // %lld.
  SetText(kValueTexts + 1, FormatString("%lld / %d", static_cast<long long>(record.Entrants()), record.Capacity()));
  SetText(kValueTexts + 2, FormatNumber(record.EntryFee()));
  SetText(kValueTexts + 3, FormatNumber(record.PrizePool()));
  // Registered is read after m_record was replaced, so it looks up the new tournament's id.
  const bool registered = Registered();
  const int32_t status = record.Status();
  SetShown(ButtonOf(kEnter), registered && status == 5);
  SetShown(ButtonOf(kCancel), registered && status == 4);
  SetShown(ButtonOf(kRegister), !registered && status == 4);
}

int VXScene_tournament_info::StatusMessage(int32_t status) {
  switch (status) {
    case 1: return 148;  // cancelled
    case 4: return 147;  // registration open
    case 5: return 161;  // entering
    case 6: return 162;  // closed
    default: return -1;
  }
}

void VXScene_tournament_info::OnClick(int id) {
  switch (id) {
    case kRegister: Register(); break;
    case kCancel: CancelRegistration(); break;
    case kEnter: Enter(m_record.TournamentId()); break;
    case kPrize:
      ShowWith<kScenePrizeInfo>(m_record);
      break;
    case kDetails: RequestDetails(); break;
    // The rules page follows the kind: kinds 2 and up open the sit-and-go page.
    case kRules: OpenWebPage(m_record.Kind() >= 2 ? "tm_sng.htm" : "tm_big.htm"); break;
    default: break;
  }
}

// ---------------------------------------------------------------- register and cancel

void VXScene_tournament_info::Register() {
  if (Pending(kEntryKind)) {
    Log(LOG_TRACE, "VXScene_tournament_info::Register| a request is pending: nothing sent");
    return;
  }
  // Only an open tournament (status 4) that the player is not yet registered for can be joined;
  // any other click returns without a log.
  if (Registered() || m_record.Status() != 4) return;
  const int64_t chips = GameSharedData::Instance()->Chips();
  // The fee is compared with the chips held locally. For example, a fee of 5000 against 4200 chips
  // shows the notice and sends nothing.
  if (chips < m_record.EntryFee()) {
    Log(LOG_TRACE, "VXScene_tournament_info::Register| fee %lld above the chips %lld: nothing sent",
        static_cast<long long>(m_record.EntryFee()), static_cast<long long>(chips));
    Notice(kMsgNotEnoughChips);
    return;
  }
  // The request body is only the tournament id as a 32-bit integer.
  Packet request(VX_PROTOCOL_TOURNAMENT_REGIST);
  request.WriteInt32(m_record.TournamentId());
  RequestOptions options;
  options.kind = kEntryKind;
  options.survives_hide = true;  // a fee taken is recorded even when the popup closed
  options.offline_message = kNetworkInactive;
  // False from Send means nothing went out, so only a sent request is logged. A request that gets
  // no reply ends in OnNoAnswer.
  if (Send(Route::kJob, request, &VXScene_tournament_info::OnRegistered, &VXScene_tournament_info::OnNoAnswer,
           options))
    Log(LOG_TRACE, "VXScene_tournament_info::Register| 200 sent for tournament %d", m_record.TournamentId());
}

void VXScene_tournament_info::CancelRegistration() {
  if (Pending(kEntryKind)) {
    Log(LOG_TRACE, "VXScene_tournament_info::CancelRegistration| a request is pending: nothing sent");
    return;
  }
  // Unlike Register, cancelling needs only a registration, not a particular status.
  if (!Registered()) return;
  Packet request(VX_PROTOCOL_TOURNAMENT_CANCEL);
  request.WriteInt32(m_record.TournamentId());
  RequestOptions options;
  options.kind = kEntryKind;
  options.survives_hide = true;
  options.offline_message = kNetworkInactive;
  if (Send(Route::kJob, request, &VXScene_tournament_info::OnCancelled, &VXScene_tournament_info::OnNoAnswer,
           options))
    Log(LOG_TRACE, "VXScene_tournament_info::CancelRegistration| 201 sent for tournament %d",
        m_record.TournamentId());
}

// A reply that cannot be read counts as a refusal and shows the request-failed notice. A readable
// one overwrites the rubies and chips with the server's figures, so the fee taken or returned
// shows without any local arithmetic.
bool VXScene_tournament_info::ApplyEntryReply(Packet& reply, VXMsg_tournament_entry_reply* out) {
  if (!out->Read(reply)) {
    Notice(kMsgRequestFailed);
    return false;
  }
  GameSharedData* d = GameSharedData::Instance();
  d->SetUser32(kUserRuby, out->rubies);
  d->SetUser64(kUserChips, out->chips);
  return true;
}

void VXScene_tournament_info::OnRegistered(Packet& reply) {
  VXMsg_tournament_entry_reply r;
  if (!ApplyEntryReply(reply, &r)) {
    Log(LOG_WARNING, "[WARNING]: VXScene_tournament_info::OnRegistered| refused");
    return;
  }
  GameSharedData* d = GameSharedData::Instance();
  const int32_t id = r.record.TournamentId();
  // The registration is added only when absent, so a repeated answer does not duplicate it, and
  // the file is saved only when something was added.
  if (!d->FindRegistration(id)) {
    RegistrationRecord reg;
    reg.tournament_id = id;
    reg.type = r.record.Kind();
    reg.tournament_state = r.record.Status();
    reg.tournament_time = r.record.StartTime();
    d->AddRegistration(reg);
    d->SaveRegistrations();
  }
  Log(LOG_TRACE, "VXScene_tournament_info::OnRegistered| tournament %d: registered, chips %lld, outcome %d", id,
      static_cast<long long>(r.chips), r.outcome);
  if (r.outcome == 0 && r.record.Kind() >= 2 && id >= 1) {
    // A sit-and-go seats its players as soon as it is full: the table entry is made
    // ready now, so the seating call finds the seat request and the record at hand.
    d->m_tournament_entry.request = TournamentSeatRequest(id);
    d->m_tournament_entry.record = r.record;
    Log(LOG_TRACE, "VXScene_tournament_info::OnRegistered| tournament %d: table entry prepared", id);
  }
  // The popup takes the answer's record when it is the shown tournament or when none is shown (id
  // below 1), so its buttons switch from register to cancel.
  if (id == m_record.TournamentId() || m_record.TournamentId() < 1) Store(r.record);
  // The list shows the registration and the changed record.
  Tell<kSceneTournament>(r.record);
}

void VXScene_tournament_info::OnCancelled(Packet& reply) {
  VXMsg_tournament_entry_reply r;
  if (!ApplyEntryReply(reply, &r)) {
    Log(LOG_WARNING, "[WARNING]: VXScene_tournament_info::OnCancelled| refused");
    return;
  }
  GameSharedData* d = GameSharedData::Instance();
  const int32_t id = r.record.TournamentId();
  // The file is saved only when a registration was actually removed.
  if (d->RemoveRegistration(id)) d->SaveRegistrations();
  // Drops an entry prepared by the sit-and-go registration, so a later seat request for this
  // tournament is built afresh.
  if (d->m_tournament_entry.TournamentId() == id) d->m_tournament_entry = {};
  Log(LOG_TRACE, "VXScene_tournament_info::OnCancelled| tournament %d: cancelled, chips %lld", id,
      static_cast<long long>(r.chips));
  // Unlike OnRegistered, the record is stored only for the shown tournament.
  if (id == m_record.TournamentId()) Store(r.record);
  // The list shows the registration and the changed record.
  Tell<kSceneTournament>(r.record);
}

// Any unanswered register, cancel or enter ends here. Nothing was changed before sending, so there
// is nothing to undo.
void VXScene_tournament_info::OnNoAnswer() {
  Log(LOG_WARNING, "[WARNING]: VXScene_tournament_info| no answer: nothing changed");
}

// ---------------------------------------------------------------- entering the table

void VXScene_tournament_info::Enter(int32_t id) {
  if (id < 1) return;
  if (Pending(kEntryKind)) {
    Log(LOG_TRACE, "VXScene_tournament_info::Enter| a request is pending: nothing sent");
    return;
  }
  // Without the game logic nothing is stopped and nothing is sent.
  GameLogic* logic = GameLogic::InstanceIfAny();
  if (!logic) return;
  // The mini-game closes before the table opens.
  if (logic->Hooks().sub_play) logic->Hooks().sub_play->Stop();
  SendEnter(id);
}

void VXScene_tournament_info::SendEnter(int32_t id) {
  if (id < 1) return;
  VXMsg_room_enter_request msg;
  const GameSharedData::TournamentEntry& prepared = GameSharedData::Instance()->m_tournament_entry;
  // A request prepared by a registration for this same id is reused; any other id gets a fresh
  // one. For example, registering for tournament 12 and then entering tournament 15 builds a new
  // request for 15.
  msg.room = prepared.TournamentId() == id ? prepared.request : TournamentSeatRequest(id);
  Packet request(VXMsg_room_enter_request::kId);
  msg.Write(request);
  RequestOptions options;
  options.kind = kEntryKind;
  options.survives_hide = true;
  options.show_indicator = true;
  options.offline_message = kNetworkInactive;
  // The seat is on the tournament server: entered first when the player is elsewhere.
  options.server_kind = kTournamentServerKind;
  if (!Send(Route::kJob, request, [this, id](Packet& reply) { OnEntered(reply, id); },
            [this] { OnNoAnswer(); }, options))
    return;
  // This only chooses the log line: it reports whether the request waits until the tournament
  // server is entered.
  if (RequestWaitsForServer(kEntryKind))
    Log(LOG_TRACE, "VXScene_tournament_info::Enter| tournament %d: entering the tournament server first", id);
  else
    Log(LOG_TRACE, "VXScene_tournament_info::Enter| 204 sent for tournament %d", id);
}

void VXScene_tournament_info::OnEntered(Packet& packet, int32_t id) {
  VXType_room_info room;
  // Without a readable seat, the player gets a notice and nothing else changes: the prepared entry
  // and the popup stay, so the player can try again.
  if (!TakeRoomEntry(packet, &room, nullptr)) {
    Log(LOG_WARNING, "[WARNING]: VXScene_tournament_info::OnEntered| tournament %d: no seat", id);
    Notice(kMsgRequestFailed);
    return;
  }
  GameSharedData* d = GameSharedData::Instance();
  // Takes the freshest known record and raises a status below 5 to 5, so table play receives it as
  // entering.
  VXType_tournament_info info = KnownRecord(id);
  if (info.Status() < 5) info.SetStatus(5);
  // Cleared only after KnownRecord, because that record may come from this prepared entry.
  d->m_tournament_entry = {};  // spent
  Log(LOG_TRACE, "VXScene_tournament_info::OnEntered| tournament %d: table %d, on to table play", id,
      room.TableNumber());
  Close();
  // The progress last pushed for this tournament (the server pushes it as it seats the
  // player, before table play is current): the popup shows the round from the start.
  TableTournament tournament;
  tournament.info = info;
  if (d->m_tournament_update.TournamentId() == id) tournament.progress = d->m_tournament_update_progress;
  EnterTable(room, 0, &tournament);
}

// ---------------------------------------------------------------- details and the seating call

void VXScene_tournament_info::RequestDetails() {
  // The old details text is cleared even when the record has no details flag, in which case
  // nothing is sent.
  m_details[0] = 0;
  if (!m_record.DetailsFlag()) return;
  Packet request(VX_PROTOCOL_TOURNAMENT_DETAILS);
  request.WriteInt32(0);
  request.WriteInt32(m_record.TournamentId());
  // The text is shown when it comes, even after the popup closed.
  RequestOptions options;
  options.survives_hide = true;
  Send(Route::kService, request, &VXScene_tournament_info::OnDetails, options);
}

void VXScene_tournament_info::OnDetails(Packet& reply) {
  // An unreadable reply is dropped. Otherwise the text is read into m_details, with its size as
  // the limit, and pushed to the notices hook.
  if (!VXTournamentMessages::ReadDetails(reply, m_details, sizeof(m_details))) return;
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->Hooks().notices->PushBox(LangMessage(0), 0, m_details, 1, 0);
}

void VXScene_tournament_info::OnInvalidate(int reason) {
  const GameSharedData* d = GameSharedData::Instance();
  // Every record change is handled as a seating call for the last pushed record; SeatingCall
  // returns at once when that record has no id.
  if (reason == kChangeTournamentRecord) SeatingCall(d->m_tournament_update);
  if (reason == kChangeOpenTournament) {
    // The login found the player in a tournament in play: offer its table as the seating
    // call does.
    const int32_t id = d->GetUser32(kUserTournamentId);
    if (id < 1) return;
    // The record comes from the last push, else the shown record, else an empty one, and the id is
    // set in every case. When m_record holds another tournament it takes this record, so
    // SeatingCall then finds the ids equal and stores it with status 5.
    VXType_tournament_info record = d->m_tournament_update.TournamentId() == id ? d->m_tournament_update
                                    : m_record.TournamentId() == id             ? m_record
                                                                                : VXType_tournament_info{};
    record.SetTournamentId(id);
    if (m_record.TournamentId() != id) m_record = record;
    SeatingCall(record);
  }
}

// Returned by value, so OnEntered can raise its status without touching the stored copies.
VXType_tournament_info VXScene_tournament_info::KnownRecord(int32_t id) const {
  const GameSharedData* d = GameSharedData::Instance();
  // What this popup holds first, then the server's latest push, then what the
  // registration prepared; an empty record with the id when none is known.
  if (m_record.TournamentId() == id) return m_record;
  if (d->m_tournament_update.TournamentId() == id) return d->m_tournament_update;
  if (d->m_tournament_entry.TournamentId() == id) return d->m_tournament_entry.record;
  VXType_tournament_info none;
  none.SetTournamentId(id);
  return none;
}

void VXScene_tournament_info::SeatingCall(const VXType_tournament_info& record) {
  const int32_t id = record.TournamentId();
  if (id < 1) return;
  // Only the shown tournament is restored, with status 5 forced, so its enter button appears when
  // the player is registered.
  if (m_record.TournamentId() == id) {
    VXType_tournament_info seated = record;
    seated.SetStatus(5);
    Store(seated);
  }
  GameLogic* logic = GameLogic::InstanceIfAny();
  if (!logic) return;
  // At a table the player only gets a notice. Elsewhere the player is asked, and a yes goes
  // through Enter with its pending check.
  const bool at_table = logic->CurrentMode() && logic->CurrentMode() == logic->PlayMode();
  Log(LOG_TRACE, "VXScene_tournament_info::SeatingCall| tournament %d seats its players%s", id,
      at_table ? " (at a table)" : "");
  if (at_table) {
    Notice(144);
    return;
  }
  // The lambda keeps the id of this call, so a yes enters that tournament even if the popup has
  // since been given another record.
  Confirm(145, [this, id](bool yes) {
    if (yes) Enter(id);
  });
}

void VXScene_tournament_info::DrawScene() {
  // The labels of the values (language messages, made again when the player changes
  // the language).
  constexpr int kLabels[kRowCount] = {153, 154, 155, 152};
  float y = 200.0f;
  for (int i = 0; i < kRowCount; ++i) {
    DrawText(LangMessage(kLabels[i]), 700.0f, y, 26, GLFont::kAlignVCentre, kPale);
    y += 62.0f;
  }
  // Registered: whether the player enters now; otherwise the tournament's status.
  const int state = Registered() ? (m_record.Status() == 5 ? 161 : 160) : StatusMessage(m_record.Status());
  if (state >= 0)
    DrawText(LangMessage(state), 970.0f, 450.0f, 26, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
}
