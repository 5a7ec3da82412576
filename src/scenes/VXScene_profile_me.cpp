/*
 * Builds the player's own profile texts from the shared account block and shows them in the
 * layout's text controls. Refresh reads the nickname, level, balances, five counters plus likes,
 * and the items held, then writes every name, level, money, statistic and item control. OnShown
 * refreshes on every showing, and OnInvalidate refreshes only while the popup is up; both pass the
 * current calendar time, so character days are counted from now. DrawScene draws only the avatar,
 * and the two buttons open the items scene or the shop.
 */
#include "scenes/VXScene_profile_me.h"

#include <cstring>
#include <ctime>

#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "media/GamePlayerImage.h"
#include "net/messages/VXItemRules.h"
#include "scenes/VXScene_item_me.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_profile_me;
constexpr int kLeft = GLFont::kAlignVCentre;
// The statistic and item rows are generated as consecutive control ids from kStatText0 and
// kItemText0, matching the loops at the end of Refresh.
constexpr auto kLayout = Join(std::array{
                                  Picture("profile_bg.png", 660, 0),
                                  Title(69, 970, 470, 26),
                                  // The captions at a size that fits the small plates, Thai marks included.
                                  Button(S::kViewAll, "btn_s_y.png", 820, 640, 60, 17),
                                  Button(S::kBuy, "btn_s_y.png", 980, 640, 61, 17),
                                  Close("btn_close_b.png", 1177, 10),
                                  // Right of the picture: name, level and balances.
                                  Text(S::kNameText, 825, 70, 28, kLeft, kWhite),
                                  Text(S::kLevelText, 825, 108, 22, kLeft, kGold),
                                  Text(S::kMoneyText, 825, 142, 20, kLeft, kWhite),
                              },
                              Texts<S::kStatLines>(S::kStatText0, 700, 210, 36, 22, kLeft, kWhite),
                              Texts<S::kItemLines>(S::kItemText0, 700, 510, 28, 20, kLeft, kWhite));

// The two tables pair up by index: each statistic's label message and the offset of its counter in
// the account block.
constexpr int kStatLabels[5] = {62, 63, 64, 66, 68};
constexpr size_t kStatOffsets[5] = {kUserExperience, kUserGamesPlayed, kUserWins, kUserDarkKnocks,
                                    kUserDarkColourKnocks};
// The item names are consecutive messages, so item index i is named by message kItemNames + i.
constexpr int kItemNames = 70, kEmoticonName = 76, kCharacterName = 77;
constexpr int kUses = 78, kDaysLeft = 79, kUnlimited = 80;

}  // namespace

VXScene_profile_me::VXScene_profile_me() : GameScene(kSceneProfileMe, kLayout) {}

void VXScene_profile_me::OnShown() { Refresh(static_cast<int64_t>(std::time(nullptr))); }

void VXScene_profile_me::OnInvalidate(int) {
  if (IsShow()) Refresh(static_cast<int64_t>(std::time(nullptr)));
}

void VXScene_profile_me::Refresh(int64_t now) {
  const GameSharedData* d = GameSharedData::Instance();
  const uint8_t* u = d->m_user_info;
  const char* nick = reinterpret_cast<const char*>(u + kUserNickname);
  // The nickname field need not be terminated; strnlen stops at the first NUL or after 50 bytes.
  m_name.assign(nick, strnlen(nick, 50));
  m_id = d->OwnAccountId();
  // The stored level is zero-based, so a stored 4 shows as "Lv. 5".
  m_level = FormatString("Lv. %d", d->GetUser32(kUserLevel) + 1);
  m_money = FormatString("%s chips  %s rubies", FormatNumber(d->Chips()).c_str(), FormatNumber(d->Rubies()).c_str());
  m_stats.clear();
  for (int i = 0; i < 5; ++i)
    m_stats.push_back(FormatString("%s : %s", LangMessage(kStatLabels[i]), FormatNumber(d->GetUser32(kStatOffsets[i])).c_str()));
  // The likes line is the sixth statistic, which fills all kStatLines lines.
  m_stats.push_back(FormatString("Like : %s", FormatNumber(d->GetUser32(kUserLikes)).c_str()));
  m_items.clear();
  // Only items with a positive count get a line, each showing its number of uses.
  for (int item = 0; item < kItemFirstEmoticonPack; ++item) {
    const int32_t n = InventoryCount(u, item);
    if (n > 0) m_items.push_back(FormatString("%s : %s", LangMessage(kItemNames + item), FormatString(LangMessage(kUses), n).c_str()));
  }
  int packs = 0;
  // Sets are counted from 1, so set 0 never adds to the count. All owned sets share one line, for
  // example "x3".
  for (int set = 1; set < kEmotionSets; ++set) packs += EmotionSetOwned(u, set) ? 1 : 0;
  if (packs > 0) m_items.push_back(FormatString("%s x%d : %s", LangMessage(kEmoticonName), packs, LangMessage(kUnlimited)));
  // Free characters are skipped. The shown number is the index plus one, and only characters with
  // days still left are listed.
  for (int c = kFreeCharacters; c < kCharacters; ++c) {
    const int32_t days = VXScene_item_me::DaysLeft(CharacterStamp(u, c), now);
    if (days > 0)
      m_items.push_back(FormatString("%s %d : %s", LangMessage(kCharacterName), c + 1, FormatString(LangMessage(kDaysLeft), days).c_str()));
  }
  // Any lines beyond the five item rows are dropped, so the last ones found (characters first) are
  // lost.
  if (m_items.size() > kItemLines) m_items.resize(kItemLines);
  SetText(kNameText, m_name);
  SetText(kLevelText, m_level);
  SetText(kMoneyText, m_money);
  // Lines with nothing to show are set to empty strings, so text from an earlier refresh does not
  // linger.
  for (size_t i = 0; i < kStatLines; ++i)
    SetText(kStatText0 + static_cast<int>(i), i < m_stats.size() ? m_stats[i] : "");
  for (size_t i = 0; i < kItemLines; ++i)
    SetText(kItemText0 + static_cast<int>(i), i < m_items.size() ? m_items[i] : "");
  Log(LOG_TRACE, "VXScene_profile_me::Refresh| games %d, wins %d, likes %d, %zu items", d->GetUser32(kUserGamesPlayed),
      d->GetUser32(kUserWins), d->GetUser32(kUserLikes), m_items.size());
}

void VXScene_profile_me::OnClick(int id) {
  if (id == kViewAll) ShowScene(kSceneItemMe, 0);
  if (id == kBuy) ShowScene(kSceneShop, 0);
}

void VXScene_profile_me::DrawScene() {
  PlayerPictureRecord picture;
  // picture.id points into m_id's buffer, which stays valid because m_id is only reassigned in
  // Refresh.
  picture.id = m_id.c_str();
  GamePlayerImage::Instance()->DrawAvatar(&picture, 750.0f, 100.0f, 110.0f, 110.0f);
}
