// The global dispatcher: one table from message id to handler, joined from the rows of
// the message families, and the effects the handlers share.
#include <array>
#include <cstring>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/GlobalMessages.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"

namespace {

constexpr int kRewardSound = 8;
constexpr int kBannerAutoClose = 3000;
constexpr int kBoxDim = 3000;

// Application ids run from 101 to 999; the table has a slot for each id below 1000.
constexpr size_t kTableSize = 1000;
using HandlerTable = std::array<GlobalHandler, kTableSize>;

// Rows are joined in the order account, notice, social. A row whose id is 1000 or above, or that
// has no handler, is skipped. Because the first claim on an id wins, this order decides which
// family keeps a doubly claimed id.
HandlerTable BuildTable() {
  HandlerTable table{};
  for (auto rows : {AccountMessageRows(), NoticeMessageRows(), SocialMessageRows()}) {
    for (const GlobalMessageRow& row : rows) {
      if (row.id >= kTableSize || !row.handler) continue;
      if (table[row.id]) {
        // Two families claim one id: the first keeps it (the table test names the pair).
        Log(LOG_WARNING, "[WARNING]: GameLogic::ProcessPacket| message %d has two handlers", row.id);
        continue;
      }
      table[row.id] = row.handler;
    }
  }
  return table;
}

}  // namespace

// The table is built on the first call and reused after that. Any id of 1000 or above has no
// handler, so HandleGlobalPacket returns false and the packet goes on.
GlobalHandler FindGlobalHandler(uint16_t id) {
  static const HandlerTable table = BuildTable();  // built once, thread-safe
  return id < kTableSize ? table[id] : nullptr;
}

// Reads exactly `width` bytes into a zeroed buffer. A width over 1024 or a failed read returns an
// empty string instead.
std::string global_read::Text(Packet& p, size_t width) {
  char field[1024] = {};
  if (width > sizeof(field) || !p.ReadBytes(field, width)) return std::string();
  return ReadFixedText(field, width);
}

// `*result` is set to 1 first, so a packet with no handler, or one its handler forwards, leaves 1
// behind. Forwarding rewinds read_pos so the next reader starts at byte 0.
bool GameLogic::HandleGlobalPacket(Packet* packet, int* result, bool asker_answers) {
  *result = 1;
  const GlobalHandler handler = FindGlobalHandler(packet->id);
  if (!handler) return false;
  const GlobalContext ctx{this, m_hooks, GameSharedData::Instance(), asker_answers};
  const GlobalOutcome outcome = handler(ctx, *packet);
  if (outcome.forward) {
    packet->read_pos = 0;  // the current mode reads the packet from its start
    return false;
  }
  *result = outcome.result;
  return true;
}

// ---------------------------------------------------------------- shared effects

bool GlobalContext::HasMode() const { return logic->CurrentMode() != nullptr; }

bool GlobalContext::InPlayMode() const { return HasMode() && logic->CurrentMode() == logic->PlayMode(); }

// Only in play mode is the local player refreshed; any other mode skips it.
void GlobalContext::Sync() const {
  if (InPlayMode()) hooks.services->RefreshLocalPlayer();
}

// Silent when sound is off or when the asker tells the player itself.
void GlobalContext::RewardSound() const {
  if (data->m_sound_on && !asker_answers) hooks.sound->PlayEffect(kRewardSound);
}

void GlobalContext::Banner(int kind, const std::string& text, const char* sender) const {
  if (!asker_answers) Notices().PushBanner(kind, text.c_str(), sender, kBannerAutoClose);
}

void GlobalContext::Box(int type, const std::string& text) const {
  if (!asker_answers) Notices().PushBox(LangMessage(0), type, text.c_str(), kBoxDim, 0);
}

void GlobalContext::ReloadFriendPage(int page) const {
  if (Scenes().IsSceneShown(kSceneFriend) && Scenes().ScenePage(kSceneFriend) == page)
    Scenes().Invalidate(kSceneFriend, page == kFriendPageMail ? kChangeMailList : kChangeGiftList);
}

// Chips come before rubies. With both, e.g. 500 chips and 2 rubies with sound, the sound plays
// twice and two banners are pushed. A zero or negative amount adds nothing.
void GlobalContext::MoneyBanners(int32_t rubies, int64_t chips, bool with_sound) const {
  if (chips > 0) {
    if (with_sound) RewardSound();
    Banner(0, FormatString(LangMessage(97), FormatNumber(chips).c_str()));
  }
  if (rubies >= 1) {
    if (with_sound) RewardSound();
    Banner(0, FormatString(LangMessage(96), FormatNumber(rubies).c_str()));
  }
}

// The bytes go into a local block first, so a size over kUserInfoSize or a short read leaves
// m_user_info unchanged. Only the first `size` bytes are replaced.
bool GlobalContext::ReadAccount(Packet& p, size_t size) const {
  uint8_t block[kUserInfoSize];
  if (size > sizeof(block) || !p.ReadBytes(block, size)) return false;
  std::memcpy(data->m_user_info, block, size);
  return true;
}

// Copies the whole kUserInfoSize, so `block` must hold at least that many bytes.
void GlobalContext::StoreAccount(const uint8_t* block) const { std::memcpy(data->m_user_info, block, kUserInfoSize); }

// Rubies are read before chips, matching the packet's order. Each read is given the currently
// stored value.
void GlobalContext::ReadBalances(Packet& p) const {
  data->SetUser32(kUserRuby, global_read::Int32(p, data->Rubies()));
  data->SetUser64(kUserChips, global_read::Int64(p, data->Chips()));
}
