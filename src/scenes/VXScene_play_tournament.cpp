/*
 * The tournament status popup at the table. UpdateFromTable copies the current table's tournament
 * record and progress, rebuilds every drawn text and enables or disables the exit button through
 * ExitAllowed; it runs on show and on every hook call. A click on exit checks again, asks for
 * confirmation and lands in Leave, which sends the cancel request as a job. OnLeft applies a
 * successful answer to the shared data and switches to the lobby mode. DrawScene draws only the
 * strings built by BuildTexts and spaces their lines to fit the panel.
 */
#include "scenes/VXScene_play_tournament.h"

#include <algorithm>
#include <ctime>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "modes/play/EnterTable.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTournamentMessages.h"
#include "net/messages/VXTournamentPrizes.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_play_tournament;
constexpr SceneWidget kLayout[] = {
    Picture("tournament_popup.png", 340, 140),
    Button(S::kExit, "btn_b_g.png", 522, 486, 175, 26),
};

constexpr float kPale[4] = {0.85f, 0.9f, 1.0f, 1.0f};
constexpr int kMsgRequestFailed = 142;
constexpr int kMsgAdvance = 190;  // "... %d": the places that go through
constexpr int kMsgFinal = 214;    // the final round


}  // namespace

VXScene_play_tournament::VXScene_play_tournament() : GameScene(kScenePlayTournament, kLayout) {
  Log(LOG_TRACE, "VXScene_play_tournament::new **********");
}

VXScene_play_tournament::~VXScene_play_tournament() { Log(LOG_TRACE, "VXScene_play_tournament::delete **********"); }

// Only logs around the base class's Create and passes its result through.
int VXScene_play_tournament::Create(int id, int param) {
  Log(LOG_TRACE, "VXScene_play_tournament::Create **********");
  const int r = GameScene::Create(id, param);
  Log(LOG_TRACE, "VXScene_play_tournament::Create ********** END");
  return r;
}

void VXScene_play_tournament::Cleanup() {
  Log(LOG_TRACE, "VXScene_play_tournament::Cleanup **********");
  GameScene::Cleanup();
}

// Ready only while shown and strictly more than kFadeMs after the state time.
int VXScene_play_tournament::IsReady() {
  return view_state == kShown && GetTickMs() - state_time > kFadeMs ? 1 : 0;
}

// The layout holds all the widgets, so there is nothing else to build and the build always
// succeeds.
int VXScene_play_tournament::BuildWidgets() { return 1; }

void VXScene_play_tournament::OnShown() { UpdateFromTable(); }

void VXScene_play_tournament::OnHook(int) { UpdateFromTable(); }

// Exit is refused once the status reaches 5. For kinds 2 and up it is also refused when the
// tournament is full: a capacity of 6 with 6 entrants disables it, while a capacity of 0 never
// counts as full.
bool VXScene_play_tournament::ExitAllowed(const VXType_tournament_info& record) {
  if (record.Status() >= 5) return false;
  if (record.Kind() >= 2 && record.Capacity() > 0 && record.Entrants() >= record.Capacity()) return false;
  return true;
}

void VXScene_play_tournament::UpdateFromTable() {
  // Without a current table the previous record and progress are kept, and the texts are rebuilt
  // from them.
  if (const TableModel* table = CurrentTable()) {
    m_record = table->tournament;
    m_progress = table->progress;
  }
  BuildTexts();
  if (GLButtonImage* exit = ButtonOf(kExit)) {
    const bool allowed = ExitAllowed(m_record);
    // Both the enabled flag and the button's drawn state are set so that the two agree.
    exit->m_enabled = allowed ? 1 : 0;
    exit->SetState(allowed ? GLButton::kNormal : GLButton::kDisabled);
  }
}

void VXScene_play_tournament::OnClick(int id) {
  // The record is checked again here, since it may have changed after the button's state was last
  // set.
  if (id != kExit || !ExitAllowed(m_record)) return;
  Confirm(204, &S::Leave);
}

void VXScene_play_tournament::Leave() {
  // Tournament ids below 1 send nothing.
  if (m_record.TournamentId() < 1) return;
  Packet request(VX_PROTOCOL_TOURNAMENT_CANCEL);
  request.WriteInt32(m_record.TournamentId());
  RequestOptions options;
  // Asks that the request outlive hiding this popup, so the answer is still handled if the popup
  // hides first.
  options.survives_hide = true;
  if (Send(Route::kJob, request, &S::OnLeft, &S::OnNoAnswer, options))
    Log(LOG_TRACE, "VXScene_play_tournament::Leave| 201 sent for tournament %d", m_record.TournamentId());
}

void VXScene_play_tournament::OnLeft(Packet& reply) {
  VXMsg_tournament_entry_reply r;
  // A reply that cannot be read or has a non-zero outcome only shows the failure notice; the
  // shared data is left unchanged.
  if (!r.Read(reply) || r.outcome != 0) {
    Notice(kMsgRequestFailed);
    return;
  }
  GameSharedData* d = GameSharedData::Instance();
  // The balances come from the reply. The tournament id and entry are then cleared, and the
  // registrations are saved only when one was actually removed.
  d->SetUser32(kUserRuby, r.rubies);
  d->SetUser64(kUserChips, r.chips);
  d->SetUser32(kUserTournamentId, 0);
  d->m_tournament_entry = {};
  if (d->RemoveRegistration(r.record.TournamentId())) d->SaveRegistrations();
  Log(LOG_TRACE, "VXScene_play_tournament::OnLeft| tournament %d left: back to the lobby", r.record.TournamentId());
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->SetNextMode(logic->LobbyMode(), -1);
}

void VXScene_play_tournament::OnNoAnswer() { Notice(kMsgRequestFailed); }

void VXScene_play_tournament::BuildTexts() {
  const bool sng = m_record.Kind() >= 2;
  // The prefix depends on the kind and the id is zero-padded to seven digits: a sit-and-go with id
  // 42 becomes "SNG0000042".
  m_name = FormatString(sng ? "SNG%07d" : "MTT%07d", m_record.TournamentId());
  m_rows.clear();
  // The winner's prize row is always shown. Ranks 2 and 3 follow only up to the number of paid
  // rows, so there are at most three prize rows.
  m_rows.push_back({LangMessage(176), FormatNumber(VXTournamentPrizes::Chips(m_record, 1)), true});
  const int paid = VXTournamentPrizes::Rows(m_record);
  for (int rank = 2; rank <= paid && rank <= 3; ++rank)
    m_rows.push_back({FormatString(LangMessage(159), rank), FormatNumber(VXTournamentPrizes::Chips(m_record, rank)), true});
  std::string start = LangMessage(158);
  // A scheduled event always shows a formatted start, and a sit-and-go only once its start time is
  // set; otherwise message 158 stays. tm_mon counts from 0, hence the + 1.
  if (!sng || m_record.StartTime() > 0) {
    const time_t t = static_cast<time_t>(m_record.StartTime());
    struct tm local = {};
    localtime_r(&t, &local);
    start = FormatString("%02d/%02d %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_hour, local.tm_min);
  }
  m_rows.push_back({LangMessage(153), start, false});
  // Players still in once the progress says so (the first push may still be coming).
  const int32_t still_in = m_progress.Get(0);
  // Once the tournament has started and the progress has a count, the players still in are shown
  // over the capacity (9 of 18 gives "9/18"); before that, the entrants.
  const int32_t players = m_record.Status() >= 5 && still_in > 0 ? still_in : static_cast<int32_t>(m_record.Entrants());
  m_rows.push_back({LangMessage(201), FormatString("%d/%d", players, m_record.Capacity()), false});
  m_round.clear();
  m_tables.clear();
  m_advance = AdvanceText(m_record, m_progress);
  const int32_t tables = m_progress.Get(4);
  // The round and tables texts exist only after the start with at least one table; the round shown
  // is Rounds() + 1.
  if (m_record.Status() >= 5 && tables > 0) {
    m_round = FormatString(LangMessage(29), m_progress.Rounds() + 1);
    m_tables = FormatString(LangMessage(200), tables);
  }
  Log(LOG_TRACE, "VXScene_play_tournament::BuildTexts| %s: %s, %s, %s", m_name.c_str(),
      m_round.empty() ? "not started" : m_round.c_str(), m_tables.c_str(),
      m_advance.empty() ? "no advance text" : m_advance.c_str());
}

std::string VXScene_play_tournament::AdvanceText(const VXType_tournament_info& record,
                                                 const VXType_tournament_progress& progress) {
  const int32_t tables = progress.Get(4);
  // Before the start, or without a table count, there is no advance text.
  if (record.Status() < 5 || tables < 1) return {};
  // One table left: whoever sits there is in the final.
  if (tables == 1) return LangMessage(kMsgFinal);
  // Several tables: how many places go through to the next round.
  const int32_t places = progress.AdvancePlaces();
  // A count of zero or fewer places gives no text.
  return places > 0 ? FormatString(LangMessage(kMsgAdvance), places) : std::string();
}

void VXScene_play_tournament::DrawScene() {
  // A dark well under the texts: the panel's light purple is too bright for them.
  if (GLSurface* surface = GLSurface::InstanceIfAny())
    surface->FillRect(0, 366, 236, 914, 474, 0.14f, 0.07f, 0.26f, 0.92f, 0, 0, 0, 0);
  // Under the art's own title band.
  DrawText(m_name.c_str(), 640.0f, 252.0f, 22, GLFont::kAlignCentre | GLFont::kAlignVCentre, kPale);
  // Labels start at lx; values are right-aligned at rx.
  const float lx = 380.0f, rx = 900.0f;
  // The lines share the well: 32 apart, closer when a scheduled event's ranks, the round
  // and the advance text would not fit above its bottom.
  const int lines = static_cast<int>(m_rows.size()) + (m_round.empty() ? 0 : 1) + (m_advance.empty() ? 0 : 1);
  // The lines are spread over the 168 px from 288 to 456, at most 32 apart. Seven lines give 168 /
  // 6 = 28, four lines stay at 32, and a single line uses 32.
  constexpr float kFirst = 288.0f, kLast = 456.0f;
  const float step = lines > 1 ? std::min(32.0f, (kLast - kFirst) / static_cast<float>(lines - 1)) : 32.0f;
  float y = kFirst;
  for (const TextRow& r : m_rows) {
    DrawText(r.label.c_str(), lx, y, 22, GLFont::kAlignVCentre, kPale);
    // Prize values are drawn in the soft gold, the other values in white.
    DrawText(r.value.c_str(), rx, y, 24, GLFont::kAlignRight | GLFont::kAlignVCentre, r.prize ? kGoldSoft : kWhite);
    y += step;
  }
  // The tables count shares the round's line, right-aligned.
  if (!m_round.empty()) {
    DrawText(m_round.c_str(), lx, y, 22, GLFont::kAlignVCentre, kWhite);
    DrawText(m_tables.c_str(), rx, y, 22, GLFont::kAlignRight | GLFont::kAlignVCentre, kWhite);
    y += step;
  }
  // The advance text is centred on its own last line.
  if (!m_advance.empty())
    DrawText(m_advance.c_str(), 640.0f, y, 22, GLFont::kAlignCentre | GLFont::kAlignVCentre, kGoldSoft);
}
