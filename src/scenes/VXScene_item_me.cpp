/*
 * The player's items popup: Refresh reads the account bytes in the shared data and rebuilds the
 * item lines, the per-character owned flags and each cell's days text. It runs on show and on
 * every invalidation, and DrawScene draws from those arrays plus the current character read from
 * the shared data. A click on a grid cell goes to Choose, which checks ownership again at the
 * given time and sends the selection without waiting. The current character is stored locally only
 * after Send accepted the selection.
 */
#include "scenes/VXScene_item_me.h"

#include <ctime>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "modes/ModeImages.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXProtocolTable.h"
#include "scenes/SceneColours.h"

namespace {

// Cell c has its left edge at 228 + 139 × (c % 6), in row c / 6: cell 7 starts at x 367 in the
// second row. A width of 132 leaves 7 px between cells.
constexpr int kCellX = 228, kCellStep = 139, kCellWidth = 132;
constexpr int kRowTop[2] = {466, 566}, kRowBottom[2] = {554, 654};
// The characters, six a row (both edges of a cell inside).
constexpr GridShape kCharacterCells{kCellX, kRowTop[0], 6, 2, kCellWidth + 1, kRowBottom[0] - kRowTop[0] + 1,
                                kCellStep, kRowTop[1] - kRowTop[0], VXScene_item_me::kCells};

using S = VXScene_item_me;
// The ten item lines fill two columns: kItemText0 to kItemText0 + 4 at x 240 and the next five at
// x 660, 34 px apart from y 130.
constexpr auto kLayout = Join(std::array{
                                  Picture("popup_big.png", 184, 31),
                                  Title(69, 640, 66, 30),
                                  Grid(S::kCharacterGrid, kCharacterCells),
                                  Close("btn_close_b.png", 990, 40),
                              },
                              // The items held, two columns of five.
                              Texts<5>(S::kItemText0, 240, 130, 34, 22, GLFont::kAlignVCentre, kWhite),
                              Texts<5>(S::kItemText0 + 5, 660, 130, 34, 22, GLFont::kAlignVCentre, kWhite));

// Item names are consecutive messages from kItemNames, indexed by the item's number.
constexpr int kItemNames = 70, kEmoticonName = 76, kUses = 78, kUnlimited = 80, kDays = 216;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

VXScene_item_me::VXScene_item_me() : GameScene(kSceneItemMe, kLayout) {}

// The never-runs-out stamp is checked before the ownership test, so that value is never treated as
// a time. The remaining time is computed in 64 bits so that stamp + kCharacterSeconds cannot
// overflow. Adding 86399 rounds up: 90000 s left gives 2 days. An owned character with no time
// left computed still shows 1.
int32_t VXScene_item_me::DaysLeft(int32_t stamp, int64_t now) {
  if (stamp == kCharacterForever) return -1;
  if (!CharacterStampOwned(stamp, now)) return 0;
  const int64_t left = static_cast<int64_t>(stamp) + kCharacterSeconds - now;
  const int64_t days = (left + 86399) / 86400;
  return days < 1 ? 1 : static_cast<int32_t>(days);
}

int VXScene_item_me::CellAt(int x, int y) { return kCharacterCells.CellAt(x, y); }

void VXScene_item_me::Refresh() {
  const GameSharedData* d = GameSharedData::Instance();
  const uint8_t* u = d->m_user_info;
  const int64_t now = Now();
  m_items.clear();
  // Only items with a positive count are listed, from item 0 up to the first emoticon pack.
  for (int item = 0; item < kItemFirstEmoticonPack; ++item) {
    const int32_t n = InventoryCount(u, item);
    if (n > 0) m_items.push_back(FormatString("%s : %s", LangMessage(kItemNames + item), FormatString(LangMessage(kUses), n).c_str()));
  }
  // Set 0 is never listed; owned sets are numbered from 2 (set + 1).
  for (int set = 1; set < kEmotionSets; ++set)
    if (EmotionSetOwned(u, set))
      m_items.push_back(FormatString("%s %d : %s", LangMessage(kEmoticonName), set + 1, LangMessage(kUnlimited)));
  // All ten text slots are set each time, and slots past the last line are blanked. Any lines past
  // the tenth are kept in m_items but not shown.
  for (size_t i = 0; i < kItemLines; ++i)
    SetText(kItemText0 + static_cast<int>(i), i < m_items.size() ? m_items[i] : "");
  for (int c = 0; c < kCells; ++c) {
    const int32_t days = DaysLeft(CharacterStamp(u, c), now);
    // A character counts as owned when its days are non-zero, including the -1 of a character that
    // never runs out.
    m_owned[c] = days != 0;
    // -1 shows the unlimited message, a positive count shows the days message, and 0 leaves the
    // text empty, so no text is drawn for that cell.
    m_cell_text[c] = days < 0 ? LangMessage(kUnlimited) : days > 0 ? FormatString(LangMessage(kDays), days) : "";
  }
}

// Ownership is checked against the stamp at `now`, not against m_owned, so a character that
// expired since the last Refresh is refused. Choosing the current character sends nothing. On any
// false return the stored choice is unchanged.
bool VXScene_item_me::Choose(int c, int64_t now) {
  GameSharedData* d = GameSharedData::Instance();
  if (c < 0 || c >= kCells) return false;
  if (!CharacterStampOwned(CharacterStamp(d->m_user_info, c), now)) return false;
  if (d->GetUser32(kUserCharacter) == c) return false;
  Packet request(VX_PROTOCOL_CHARACTER_SELECT);
  request.WriteInt32(c);
  if (!Send(Route::kNoWait, request)) return false;
  d->SetUser32(kUserCharacter, c);
  Log(LOG_TRACE, "VXScene_item_me::Choose| character %d", c);
  return true;
}

void VXScene_item_me::OnCellClick(int grid, int cell) {
  // The click sound plays only when the choice went out.
  if (grid == kCharacterGrid && Choose(cell, Now())) PlayClickSound();
}

void VXScene_item_me::DrawScene() {
  const int flags = GLFont::kAlignVCentre;
  // The icon sheet is shared, so its frame size and colour are changed only for each draw and then
  // put back (display size, full white).
  GLTexture* icons = SharedImageByName("item/item_icon_char.png");
  GLSurface* surface = GLSurface::InstanceIfAny();
  const int32_t chosen = GameSharedData::Instance()->GetUser32(kUserCharacter);
  for (int c = 0; c < kCells; ++c) {
    // Uses the same cell formula as kCharacterCells, so the drawn cells line up with the cells
    // that take clicks.
    const float l = static_cast<float>(kCellX + kCellStep * (c % 6)), t = static_cast<float>(kRowTop[c / 6]);
    const float r = l + kCellWidth, b = static_cast<float>(kRowBottom[c / 6]);
    if (surface) {
      const bool on = c == chosen;
      // The current choice gets the larger first value and its own set of colour values; owned
      // cells get the stronger value in one colour slot than unowned ones.
      surface->DrawRoundRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b), 10, 8,
                             on ? 4.0f : 2.0f, 0.1f, 0.15f, 0.3f, m_owned[c] ? 0.9f : 0.5f, on ? 1.0f : 0.5f,
                             on ? 0.85f : 0.6f, on ? 0.3f : 0.8f, 1.0f);
    }
    if (icons) {
      const float fw = icons->m_display_width, fh = icons->m_display_height;
      icons->SetFrameSize(56, 56);
      icons->SetColor(1.0f, 1.0f, 1.0f, m_owned[c] ? 1.0f : 0.35f);
      // The frame number is the character index, placed 38 px right of and 6 px below the cell's
      // top-left corner.
      icons->Draw(c, l + 38.0f, t + 6.0f, 0);
      icons->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      icons->SetSize(fw, fh);
    }
    // The days text is centred 12 px above the cell's bottom edge and skipped when empty.
    if (!m_cell_text[c].empty())
      DrawText(m_cell_text[c].c_str(), l + kCellWidth / 2.0f, b - 12.0f, 16, GLFont::kAlignCentre | flags, kGold);
  }
}
