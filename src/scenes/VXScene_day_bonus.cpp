/*
 * Shows the daily login reward. Set_Bonus runs directly, or through OnInvalidate when the shared
 * day-bonus record changes. It stores the record, adds any reward it grants to the pending reward
 * in GameSharedData, and sets m_waiting. Update opens the popup while it is hidden and the lobby
 * is the current mode. OnShown formats the amount and message lines from the pending reward, or
 * from the record when nothing is pending. DrawScene lays out the day boxes, and OnHidden clears
 * the pending reward and starts one reward flight for each kind granted.
 */
#include "scenes/VXScene_day_bonus.h"

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "scenes/SceneColours.h"

namespace {

constexpr SceneWidget kLayout[] = {
    Picture("popup_big.png", 184, 31),
    Picture("day_bonus_title.png", 390, 40),
    Close("btn_close_b.png", 985, 40),
};

// Box size and gap drive DayBox's centring; the two tops are each row's y.
constexpr int kBoxWidth = 130, kBoxHeight = 150, kBoxGap = 20;
constexpr int kFirstRowTop = 160, kSecondRowTop = 330;
// The reward strip's frames.
constexpr int kChipsIcon = 0, kRubyIcon = 1, kGiftIcon = 4, kItemIcon = 5;
// Language messages that take a formatted ruby or chip amount.
constexpr int kRubiesMessage = 96, kChipsMessage = 97;

constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre;
constexpr float kDark[4] = {0.25f, 0.17f, 0.08f, 1.0f};

// Negative amounts in the record count as zero, so they never lower the pending reward.
int32_t Positive32(int32_t v) { return v > 0 ? v : 0; }
int64_t Positive64(int64_t v) { return v > 0 ? v : 0; }

// An item counts only with a kind of 0 or more and a positive count. A record granting nothing
// leaves the pending reward and m_waiting untouched.
bool Grants(const VXType_day_bonus& r) {
  return r.Rubies() > 0 || r.Chips() > 0 || (r.ItemKind() >= 0 && r.ItemCount() > 0);
}

// A day outside 0 to kDays - 1 falls back to the first box, so a record out of range still
// highlights a box.
int TodayIndex(const VXType_day_bonus& r) {
  const int32_t day = r.Day();
  return day >= 0 && day < VXScene_day_bonus::kDays ? day : 0;
}

// The scale is reset after drawing, so the strip's next use starts unscaled.
void DrawIcon(GLTexture* strip, int frame, float x, float y, float scale) {
  if (!strip) return;
  strip->SetScale(scale, scale);
  strip->Draw(frame, x, y, 1);
  strip->SetScale(1.0f, 1.0f);
}

}  // namespace

VXScene_day_bonus::VXScene_day_bonus() : GameScene(kSceneDayBonus, kLayout) {
  // Captions count from 1: box 0 reads Day 1.
  for (int i = 0; i < kDays; ++i) m_captions[i] = FormatString("Day %d", i + 1);
}

// Returns 0 when any of the three images fails to bind.
int VXScene_day_bonus::BuildWidgets() {
  m_box = BindImage("day_bonus_box.png");
  m_check = BindImage("day_bonus_check.png");
  m_strip = BindImage("day_bonus_prize.png");
  return m_box && m_check && m_strip ? 1 : 0;
}

// Each row is centred on x 640. Example for the first row: count 4, width 4 * 130 + 3 * 20 = 580,
// so day 0 starts at 350 and day 1 at 500.
void VXScene_day_bonus::DayBox(int day, int* x, int* y) {
  // Days 1 to 4 on the first row, 5 to 7 centred under them.
  const int first_row = 4;
  const int row = day < first_row ? 0 : 1;
  const int in_row = row ? day - first_row : day;
  const int count = row ? kDays - first_row : first_row;
  const int width = count * kBoxWidth + (count - 1) * kBoxGap;
  *x = 640 - width / 2 + in_row * (kBoxWidth + kBoxGap);
  *y = row ? kSecondRowTop : kFirstRowTop;
}

// m_record is replaced even when it grants nothing, so the grid still highlights the right day.
void VXScene_day_bonus::Set_Bonus(const VXType_day_bonus& record) {
  m_record = record;
  if (!Grants(record)) return;
  // Kept apart from the balances: the server has credited it already. Rewards of
  // two logins before the box could open are shown together.
  GameSharedData::DayBonusReward& pending = GameSharedData::Instance()->m_day_bonus_pending;
  // Amounts are added, not overwritten. An item replaces the kind but adds to the count, so two
  // item rewards of different kinds show the later kind with the summed count.
  pending.rubies += Positive32(record.Rubies());
  pending.chips += Positive64(record.Chips());
  if (record.ItemKind() >= 0 && record.ItemCount() > 0) {
    pending.item_kind = record.ItemKind();
    pending.item_count += record.ItemCount();
  }
  m_waiting = true;
  Log(LOG_TRACE, "VXScene_day_bonus::Set_Bonus| day %d: %d rubies, %lld chips, item %d x %d", record.Day() + 1,
      record.Rubies(), static_cast<long long>(record.Chips()), record.ItemKind(), record.ItemCount());
}

void VXScene_day_bonus::OnInvalidate(int reason) {
  if (reason == kChangeDayBonus) Set_Bonus(GameSharedData::Instance()->m_day_bonus);
}

int VXScene_day_bonus::Update() {
  // A logout drops the reward kept apart (the next login brings its own record).
  if (m_waiting && !GameSharedData::Instance()->m_day_bonus_pending.Any()) m_waiting = false;
  // The popup opens only while hidden and in the lobby. In another mode m_waiting stays set, and
  // the popup opens on the first update after the lobby becomes current.
  if (m_waiting && view_state == kHidden) {
    GameLogic* logic = GameLogic::Instance();
    GameMode* lobby = logic->LobbyMode();
    if (lobby && logic->CurrentMode() == lobby) Show(1, 0);
  }
  return GameScene::Update();
}

void VXScene_day_bonus::OnShown() {
  m_waiting = false;
  const GameSharedData::DayBonusReward& pending = GameSharedData::Instance()->m_day_bonus_pending;
  // With nothing pending, for example when the popup is shown again after the reward was cleared,
  // the amounts come from the record, with negatives counted as zero.
  const int64_t chips = pending.Any() ? pending.chips : Positive64(m_record.Chips());
  const int32_t rubies = pending.Any() ? pending.rubies : Positive32(m_record.Rubies());
  // The box shows the chips when there are any, otherwise the rubies. With both granted, only the
  // chip amount is in the box, but each gets its own message line.
  m_amount = chips > 0 ? "+" + FormatNumber(chips) : rubies > 0 ? "+" + FormatNumber(rubies) : std::string();
  int n = 0;
  // Lines are cleared first, so an earlier showing leaves no stale text. At most two are filled,
  // chips before rubies.
  for (std::string& line : m_lines) line.clear();
  if (chips > 0) m_lines[n++] = FormatString(LangMessage(kChipsMessage), FormatNumber(chips).c_str());
  if (rubies > 0) m_lines[n++] = FormatString(LangMessage(kRubiesMessage), FormatNumber(rubies).c_str());
  Log(LOG_TRACE, "VXScene_day_bonus::OnShown| day %d of %d, %s", TodayIndex(m_record) + 1, kDays,
      pending.Any() ? "reward pending" : "nothing pending");
}

void VXScene_day_bonus::OnHidden() {
  GameSharedData* d = GameSharedData::Instance();
  // Copied before the reset because the flights below need the amounts.
  const GameSharedData::DayBonusReward pending = d->m_day_bonus_pending;
  // The balances already hold the reward: the lobby shows them whole from now on.
  d->m_day_bonus_pending = GameSharedData::DayBonusReward();
  m_waiting = false;
  Log(LOG_TRACE, "VXScene_day_bonus::OnHidden| reward shown: %d rubies, %lld chips; balances %d rubies, %lld chips",
      pending.rubies, static_cast<long long>(pending.chips), d->Rubies(), static_cast<long long>(d->Chips()));
  if (!pending.Any()) return;
  INoticeHooks* notices = GameLogic::Instance()->Hooks().notices;
  uint32_t delay = 0;
  // delay is captured by reference, so each flight starts 600 after the one before. With all three
  // granted: chips at 0, rubies at 600, the item at 1200.
  const auto fly = [&](int icon) {
    notices->ShowRewardFlight(icon, delay);
    delay += 600;  // one after the other
  };
  if (pending.chips > 0) fly(kChipsIcon);
  if (pending.rubies > 0) fly(kRubyIcon);
  if (pending.item_kind >= 0 && pending.item_count > 0) fly(kItemIcon);
}

void VXScene_day_bonus::DrawScene() {
  GLSurface* surface = GLSurface::InstanceIfAny();
  GLTexture* box = m_box;
  GLTexture* check = m_check;
  GLTexture* strip = m_strip;
  const int today = TodayIndex(m_record);
  for (int day = 0; day < kDays; ++day) {
    int x = 0, y = 0;
    DayBox(day, &x, &y);
    // The highlight is drawn before the box, so the box sits on top of it.
    if (day == today && surface)
      surface->DrawRoundRect(x - 6, y - 6, x + kBoxWidth + 6, y + kBoxHeight + 6, 20, 12, 3.0f, 1.0f, 0.78f, 0.2f,
                             1.0f, 1.0f, 0.95f, 0.6f, 1.0f);
    if (box) box->Draw(0, static_cast<float>(x), static_cast<float>(y), 0);
    const float cx = x + kBoxWidth / 2.0f;
    DrawText(m_captions[day].c_str(), cx, y + 24.0f, 22, kCentred, kDark);
    // Only today's box shows a reward icon, chosen from the record: chips first, then rubies, then
    // an item. Later days show the gift icon.
    int icon = kGiftIcon;
    if (day == today) {
      if (m_record.Chips() > 0) icon = kChipsIcon;
      else if (m_record.Rubies() > 0) icon = kRubyIcon;
      else if (m_record.ItemKind() >= 0 && m_record.ItemCount() > 0) icon = kItemIcon;
    }
    if (day >= today) DrawIcon(strip, icon, cx, y + 80.0f, 0.8f);  // a claimed day shows its tick alone
    if (day == today && !m_amount.empty()) DrawText(m_amount.c_str(), cx, y + 130.0f, 22, kCentred, kDark);
    // Earlier days get the tick and no icon.
    if (day < today && check) check->Draw(0, cx - 40.0f, y + 45.0f, 0);
  }
  // Message lines stack down from y 540 in steps of 44, and empty lines are skipped.
  float line_y = 540.0f;
  for (const std::string& line : m_lines) {
    if (line.empty()) continue;
    DrawText(line.c_str(), 640.0f, line_y, 30, kCentred, kWhite);
    line_y += 44.0f;
  }
}
