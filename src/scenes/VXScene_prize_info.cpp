/*
 * Shows one tournament's prize table. OnSubject takes the record handed to the scene, and
 * SetRecord keeps it, builds one row per paid rank from VXTournamentPrizes, formats the pool once
 * and pushes the rows to the list. BuildWidgets fills the list again from the kept rows, so rows
 * set before the list exists still appear. DrawScene paints the backing wells and the header each
 * frame from the stored total.
 */
#include "scenes/VXScene_prize_info.h"

#include <span>

#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "net/messages/VXTournamentPrizes.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_prize_info;
constexpr SceneWidget kLayout[] = {
    Picture("popup_normal_b.png", 286, 132),
    List(S::kRows, 306, 250, 978, 570),
    Close("btn_close_b.png", 890, 140),
};

}  // namespace

VXScene_prize_info::VXScene_prize_info() : GameScene(kScenePrizeInfo, kLayout) {}

// Ranks run from 1 to Rows(record) inclusive, so a count of 3 gives ranks 1, 2 and 3, and a count
// of 0 or less gives an empty table.
std::vector<VXPrizeRow> VXScene_prize_info::RowsOf(const VXType_tournament_info& record) {
  std::vector<VXPrizeRow> rows;
  const int n = VXTournamentPrizes::Rows(record);
  for (int rank = 1; rank <= n; ++rank)
    rows.push_back({rank, VXTournamentPrizes::Chips(record, rank), VXTournamentPrizes::ExtraUnits(record, rank)});
  return rows;
}

bool VXScene_prize_info::OnSubject(bool showing) {
  (void)showing;
  const VXType_tournament_info* record = Subject<kScenePrizeInfo>();
  // Without a record, the previous record, rows and total stay as they were.
  if (!record) return false;
  SetRecord(*record);
  return true;
}

void VXScene_prize_info::SetRecord(const VXType_tournament_info& record) {
  m_record = record;
  m_rows = RowsOf(record);
  // The total is formatted here once, so DrawScene only draws the stored string.
  m_total = FormatNumber(record.PrizePool());
  FillRows();
  Log(LOG_TRACE, "VXScene_prize_info::SetRecord| tournament %d: %zu rows from a pool of %lld", record.TournamentId(),
      m_rows.size(), static_cast<long long>(record.PrizePool()));
}

int VXScene_prize_info::BuildWidgets() {
  FillRows();
  return 1;
}

void VXScene_prize_info::FillRows() {
  // Before the widgets are built ListOf finds no list and nothing is filled; BuildWidgets fills it
  // later from m_rows.
  if (SceneList* list = ListOf(kRows)) list->Fill<VXSItem_prize>(std::span<const VXPrizeRow>(m_rows));
}

void VXScene_prize_info::DrawScene() {
  // An opaque well under the rows and the header text: what lies under the popup must
  // not show through them.
  if (GLSurface* s = GLSurface::InstanceIfAny()) {
    s->FillRect(0, 300, 176, 984, 244, 0.16f, 0.2f, 0.38f, 1.0f, 0, 0, 0, 0);
    s->FillRect(0, 300, 246, 984, 578, 0.09f, 0.11f, 0.24f, 1.0f, 0, 0, 0, 0);
  }
  // The label is right-aligned to x = 630 and the total starts at x = 650, both centred on y =
  // 210, which leaves a 20-pixel gap between them.
  DrawText(LangMessage(152), 630.0f, 210.0f, 30, GLFont::kAlignRight | GLFont::kAlignVCentre, kWhite);
  DrawText(m_total.c_str(), 650.0f, 210.0f, 32, GLFont::kAlignVCentre, kGoldSoft);
}
