/*
 * Drives the popup that shows another player's profile and the actions on that player. The scene's
 * subject (VXProfileTarget) names the player and, for a table, carries the seat's block and table
 * state. OnShown resets the per-opening flags, then copies the seat's block or asks the server for
 * one (OnProfile). Fill turns a block into m_texts, and ShowTexts hands them to the text controls.
 * SetButtons recomputes visibility, enabling and the Block label from the friend, report and block
 * data, and it runs after every reply. Report, kick and item use close the popup once their
 * request is sent.
 */
#include "scenes/VXScene_profile_player.h"

#include <climits>
#include <cstring>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/VXProfileTarget.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLTexture.h"
#include "media/GamePlayerImage.h"
#include "modes/ModeImages.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXProtocolTable.h"
#include "scenes/BlockChange.h"
#include "scenes/SceneGrid.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_profile_player;
// The switch plate sits at x = 704 while off and at x = 785 while on.
constexpr int kToAllY = 640, kToAllX[2] = {704, 785};
constexpr int kCaptionSize = 17;

// The twelve table items: two rows of six cells (shown at a table only).
constexpr int kItemX = 700, kItemY = 440, kItemStep = 95, kItemRowStep = 92, kItemSize = 80;
// The grid starts at (700, 440) with 6 columns, 2 rows and 80-pixel cells, stepping 95 across and
// 92 down. Cell i is at column i % 6 and row i / 6, as DrawScene draws the icons, so cell 7 is at
// (795, 532).
constexpr GridShape kItems{kItemX, kItemY, 6, 2, kItemSize, kItemSize, kItemStep, kItemRowStep, S::kTableItems};

constexpr int kLeft = GLFont::kAlignVCentre;
constexpr auto kLayout = Join(std::array{
    Picture("profile_bg.png", 660, 0),
    Grid(S::kItemGrid, kItems),
    // The captions at a size that fits the small plates, Thai marks included.
    Button(S::kInfo, "btn_s_y.png", 692, 175, 81, kCaptionSize),
    Button(S::kMessage, "btn_s_y.png", 887, 175, 82, kCaptionSize),
    Button(S::kAddFriend, "btn_s_y.png", 1082, 175, 83, kCaptionSize),
    Button(S::kGift, "btn_s_y.png", 1082, 175, 84, kCaptionSize),
    // Under them, right of the statistics: block or unblock (labelled by the list).
    Button(S::kBlock, "btn_s_y.png", 1082, 262),
    Button(S::kLike, "btn_like.png", 1110, 95),
    Button(S::kToAll, "btn_switch_bg.png", kToAllX[0], kToAllY),
    Button(S::kKick, "btn_kickout_1.png", 1080, 634),
    Button(S::kReport, "btn_siren.png", 1180, 634),
    Close("btn_close_b.png", 1177, 10),
    // Right of the picture: name and level; the likes left of the like button.
    Text(S::kNameText, 825, 80, 28, kLeft, kWhite),
    Text(S::kLevelText, 825, 120, 22, kLeft, kGold),
    Text(S::kLikeText, 1098, 125, 20, GLFont::kAlignRight | kLeft, kWhite),
}, Texts<5>(S::kStatText0, 700, 270, 32, 22, kLeft, kWhite));

constexpr int kStatLabels[5] = {62, 63, 64, 66, 68};
constexpr size_t kStatOffsets[5] = {kUserExperience, kUserGamesPlayed, kUserWins, kUserDarkKnocks,
                                    kUserDarkColourKnocks};
constexpr int kNotEnoughChips = 86, kNotEnoughItems = 88, kAskReport = 87, kAskKick = 89, kTooFewPlayers = 210;
constexpr int kSendToAll = 85;
constexpr int kCommandFailed = 142;
constexpr int kBannerMs = 3000;

// Reads a fixed-width text field that may lack a terminator, stopping at the first NUL or at
// `width` bytes.
std::string Field(const uint8_t* raw, size_t off, size_t width) {
  const char* f = reinterpret_cast<const char*>(raw + off);
  return std::string(f, strnlen(f, width));
}

// Play mode counts only when a GameLogic exists and has a current mode.
bool InTablePlay() {
  GameLogic* logic = GameLogic::InstanceIfAny();
  return logic && logic->CurrentMode() && logic->CurrentMode()->mode_id == GameMode::kModePlay;
}

void SetShown(GLButtonImage* b, bool shown) {
  // A missing button is ignored, as it is in SetEnabled.
  if (b) b->m_hidden = shown ? 0 : 1;
}

void SetEnabled(GLButtonImage* b, bool enabled) {
  if (b) b->SetState(enabled ? GLButton::kNormal : GLButton::kDisabled);
}

}  // namespace

VXScene_profile_player::VXScene_profile_player() : GameScene(kSceneProfilePlayer, kLayout) {}

void VXScene_profile_player::Open(const std::string& account_id) {
  // An empty id opens nothing.
  if (account_id.empty()) return;
  if (account_id == GameSharedData::Instance()->OwnAccountId()) {
    ShowScene(kSceneProfileMe, 0);
    return;
  }
  ShowWith<kSceneProfilePlayer>(VXProfileTarget::Of(account_id));
}

const VXProfileTarget& VXScene_profile_player::Target() const {
  // A default-constructed target is returned while no subject has been handed over, so callers
  // always get a reference.
  static const VXProfileTarget kNobody;
  const VXProfileTarget* t = Subject<kSceneProfilePlayer>();
  return t ? *t : kNobody;
}

bool VXScene_profile_player::OnSubject(bool showing) {
  const VXProfileTarget* t = Subject<kSceneProfilePlayer>();
  // A target with an empty account id is refused.
  if (!t || !t->account_id[0]) return false;
  // The own seat or row opens the own profile instead.
  if (t->AccountId() == GameSharedData::Instance()->OwnAccountId()) {
    // Redirects to the own profile only when this call comes from an actual showing.
    if (showing) ShowScene(kSceneProfileMe, 0);
    return false;
  }
  return true;
}

int VXScene_profile_player::BuildWidgets() {
  SetButtons();
  return 1;
}

std::string VXScene_profile_player::ShownId() const { return Target().AccountId(); }

std::string VXScene_profile_player::ShownName() const { return Field(m_block, kUserNickname, 50); }

// Reads 4 bytes through memcpy, so the offset need not be aligned; while no block is held, the
// zeroed block gives 0.
int32_t VXScene_profile_player::Stat(size_t off) const {
  int32_t v = 0;
  std::memcpy(&v, m_block + off, 4);
  return v;
}

void VXScene_profile_player::OnShown() {
  const VXProfileTarget& t = Target();
  // The flags are reset for each opening, so a newly shown player can be reported, kicked or asked
  // about again.
  m_asking = m_reported = m_kicked = false;
  m_block_labelled = false;  // labelled again in the language in use
  m_to_all = false;
  // A table subject outside play mode is treated like a lobby one: no items, report, kick or
  // switch.
  m_at_table = t.from_table != 0 && InTablePlay();
  if (SceneGrid* items = GridOf(kItemGrid)) items->m_hidden = m_at_table ? 0 : 1;
  // The same check runs here as in OnSubject: no player closes the popup, and the own id closes it
  // and opens the own profile.
  if (ShownId().empty() || ShownId() == GameSharedData::Instance()->OwnAccountId()) {
    Close();
    if (!ShownId().empty()) ShowScene(kSceneProfileMe, 0);
    return;
  }
  if (t.from_table) {
    // A seat's block is used as it is, without asking the server.
    Fill(t.block);
  } else {
    // The previous player's block is cleared, so the old texts and avatar are gone while the
    // answer is awaited.
    m_has_block = false;
    std::memset(m_block, 0, sizeof(m_block));
    ShowTexts();
    Packet request(VX_PROTOCOL_PROFILE);
    // The request carries the account id as a 30-byte field, then a zero.
    request.WriteFixedText(ShownId().c_str(), 30);
    request.WriteInt32(0);
    RequestOptions options;
    options.needs_login = false;
    Send(Route::kService, request, &VXScene_profile_player::OnProfile, options);
  }
  SetButtons();
}

void VXScene_profile_player::OnProfile(Packet& reply) {
  int32_t ok = 0;
  uint8_t block[kUserInfoSize] = {};
  // A short reply, an ok of 0 or a short block all close the popup.
  if (!reply.ReadInt32(&ok) || !ok || !reply.ReadBytes(block, sizeof(block))) {
    Log(LOG_TRACE, "VXScene_profile_player::OnProfile| no such player");
    Close();
    return;
  }
  Fill(block);
  SetButtons();
}

void VXScene_profile_player::Fill(const uint8_t* block) {
  std::memcpy(m_block, block, sizeof(m_block));
  m_has_block = true;
  m_texts[0] = ShownName();
  m_texts[1] = FormatString("Lv. %d", Stat(kUserLevel) + 1);
  for (int i = 0; i < 5; ++i)
    m_texts[2 + i] = FormatString("%s : %s", LangMessage(kStatLabels[i]), FormatNumber(Stat(kStatOffsets[i])).c_str());
  // m_texts holds the name at 0, the level at 1, the five statistics at 2 to 6 and the likes at 7;
  // ShowTexts and ShowInformation rely on these places.
  m_texts[7] = FormatString("Like %s", FormatNumber(Stat(kUserLikes)).c_str());
  ShowTexts();
  Log(LOG_TRACE, "VXScene_profile_player::Fill| %s: games %d, wins %d, likes %d", ShownId().c_str(),
      Stat(kUserGamesPlayed), Stat(kUserWins), Stat(kUserLikes));
}

void VXScene_profile_player::ShowTexts() {
  static const std::string kNone;
  SetText(kNameText, m_has_block ? m_texts[0] : kNone);
  SetText(kLevelText, m_has_block ? m_texts[1] : kNone);
  SetText(kLikeText, m_has_block ? m_texts[7] : kNone);
  for (int i = 0; i < 5; ++i) SetText(kStatText0 + i, m_has_block ? m_texts[2 + i] : kNone);
}

void VXScene_profile_player::SetButtons() {
  GameSharedData* d = GameSharedData::Instance();
  const VXProfileTarget& t = Target();
  const std::string id = ShownId();
  // An entry on friend list 0 shows Gift instead of Add friend. An entry on list 2, which the
  // add-friend click records, disables Add friend so a second request is not sent.
  const bool friend_ = d->FindFriend(0, id.c_str()) != nullptr;
  SetShown(ButtonOf(kAddFriend), !friend_);
  SetShown(ButtonOf(kGift), friend_);
  SetEnabled(ButtonOf(kAddFriend), d->FindFriend(2, id.c_str()) == nullptr);
  SetEnabled(ButtonOf(kInfo), m_at_table);
  SetShown(ButtonOf(kReport), m_at_table);
  // Report stays disabled after a report in this opening or while ReportCounts has any for this
  // id.
  SetEnabled(ButtonOf(kReport), !m_reported && !d->ReportCounts(id.c_str()));
  SetShown(ButtonOf(kKick), m_at_table);
  const int32_t kick_value = Stat(kUserKickValue);
  // Kicking needs all of these: no kick yet, host flag 1, a kick value above 10, no tournament (id
  // 0 or less) and a table state of 0 or 1.
  SetEnabled(ButtonOf(kKick), !m_kicked && t.host == 1 && kick_value > 10 && t.tournament_id <= 0 &&
                                  (t.table_state == 0 || t.table_state == 1));
  SetShown(ButtonOf(kToAll), m_at_table);
  if (GLButtonImage* b = ButtonOf(kToAll)) b->MoveTo(kToAllX[m_to_all ? 1 : 0], kToAllY);
  const bool blocked = ShownBlocked();
  // The button is labelled again only when it has not been labelled since OnShown or the blocked
  // state changed; otherwise the label stays.
  if (GLButtonImage* b = ButtonOf(kBlock); b && (!m_block_labelled || blocked != m_block_label_blocked)) {
    b->SetLabel(EditionOf(blocked ? block_change::kUnblock : block_change::kBlock), kCaptionSize,
                GLFont::kAlignCentre | GLFont::kAlignVCentre);
    m_block_labelled = true;
    m_block_label_blocked = blocked;
  }
}

bool VXScene_profile_player::ShownBlocked() const {
  return GameSharedData::Instance()->m_blocks.Contains(ShownId());
}

void VXScene_profile_player::OnInvalidate(int reason) {
  // Other reasons leave the buttons as they are.
  if (reason == kChangeModel) SetButtons();
}

void VXScene_profile_player::AskBlock() {
  if (m_asking) return;
  m_asking = true;
  // The id is used when no name is known, as in the lobby before the block arrives.
  const std::string name = ShownName().empty() ? ShownId() : ShownName();
  Confirm(FormatString(EditionOf(block_change::kAskBlock), name.c_str()), &S::ConfirmBlock);
}

void VXScene_profile_player::ConfirmBlock(bool yes) {
  m_asking = false;
  if (yes) SendBlockChange(true);
}

void VXScene_profile_player::SendBlockChange(bool block) {
  Packet request = block_change::Request(block, ShownId());
  RequestOptions options;
  options.kind = block ? block_change::kBlockKind : block_change::kUnblockKind;
  options.offline_message = kNetworkInactive;
  // The list changes whatever screen is up when the answer comes.
  options.survives_hide = true;
  if (Send(Route::kAsync, request, &S::OnBlockChanged, &S::OnBlockNoAnswer, options))
    Log(LOG_TRACE, "VXScene_profile_player::SendBlockChange| %s %s", block ? "230 block" : "231 unblock",
        ShownId().c_str());
}

void VXScene_profile_player::OnBlockChanged(Packet& reply) {
  // An empty text from Tell means nothing is shown; the buttons are refreshed either way.
  const std::string box = block_change::Tell(reply, ShownName());
  if (!box.empty()) NoticeText(box);
  SetButtons();
}

void VXScene_profile_player::OnBlockNoAnswer() {
  Log(LOG_WARNING, "[WARNING]: VXScene_profile_player::OnBlockNoAnswer| no answer");
  Notice(kNetworkInactive);
}

void VXScene_profile_player::OnClick(int id) {
  GameSharedData* d = GameSharedData::Instance();
  switch (id) {
    case kLike:
      Like();
      break;
    case kInfo:
      // The Info button is also disabled away from a table, and this check covers a click that
      // still arrives.
      if (m_at_table) ShowInformation();
      break;
    case kMessage:
      if (GameLogic* logic = GameLogic::InstanceIfAny())
        logic->Hooks().platform->Execute(kPlatformMessagePlayer, 0, 0, ShownId().c_str(), "", 0);
      break;
    case kAddFriend: {
      // A click on the disabled button sends nothing.
      if (GLButtonImage* b = ButtonOf(kAddFriend); b && b->State() == GLButton::kDisabled) break;
      Packet request(VX_PROTOCOL_FRIEND_REQUEST);
      // The request carries the own account id (30 bytes), the user number, the own nickname (50
      // bytes) and the shown id (30 bytes).
      request.WriteFixedText(d->AccountId(), 30);
      request.WriteInt32(d->UserNumber());
      request.WriteFixedText(reinterpret_cast<const char*>(d->m_user_info + kUserNickname), 50);
      request.WriteFixedText(ShownId().c_str(), 30);
      RequestOptions options;
      options.needs_login = false;
      if (Send(Route::kService, request, &S::OnFriendAsked, options)) {
        // The request is recorded on list 2 once Send accepts it, which disables the button;
        // OnFriendAsked removes it again when the request is refused.
        d->AddFriend(2, ShownId().c_str(), ShownName().c_str(), 0);
        SetButtons();
      }
      break;
    }
    case kGift:
      // A seat's block names the player; elsewhere the gift popup finds the nickname in
      // the friend list.
      ShowWith<kSceneSendGift>(VXGiftRecipient{ShownId(), Target().from_table ? ShownName() : std::string()});
      break;
    case kToAll:
      // Only the flag and the plate change here; UseItem reads the flag when an item is used.
      m_to_all = !m_to_all;
      SetButtons();
      break;
    case kReport:
      AskReport();
      break;
    case kKick:
      AskKick();
      break;
    case kBlock:
      // Unblocking goes out at once, while blocking first asks for a confirmation.
      if (ShownBlocked())
        SendBlockChange(false);
      else
        AskBlock();
      break;
  }
}

void VXScene_profile_player::OnFriendAsked(Packet& reply) {
  // The global handler has recorded a request that went; one the server could not
  // deliver (nobody by that id, or the addressee does not take requests from the player)
  // is said so, and the button offers it again.
  int32_t ok = 0;
  // A short reply leaves ok at 0 and is treated as a refusal.
  reply.ReadInt32(&ok);
  if (ok) return;
  const std::string id = ShownId();
  GameSharedData::Instance()->RemoveFriend(2, id.c_str());
  Log(LOG_TRACE, "VXScene_profile_player::OnFriendAsked| %s refused", id.c_str());
  if (GameLogic* logic = GameLogic::InstanceIfAny())
    logic->Hooks().notices->PushBanner(0, LangMessage(kCommandFailed), "", kBannerMs);
  SetButtons();
}

void VXScene_profile_player::Like() {
  GameSharedData* d = GameSharedData::Instance();
  // Nothing is sent before the block arrives or with fewer than kLikeMinChips chips, and no notice
  // is given.
  if (!m_has_block || d->Chips() < kLikeMinChips) return;
  Packet request(VX_PROTOCOL_SERVICE);
  request.WriteInt32(VX_SERVICE_LIKE);
  request.WriteFixedText(ShownId().c_str(), 30);
  RequestOptions options;
  // The kind combines protocol and sub-code as protocol * 100 + sub-code, the same form Select
  // uses in the ranking scene.
  options.kind = VX_PROTOCOL_SERVICE * 100 + VX_SERVICE_LIKE;
  if (Send(Route::kAsync, request, &VXScene_profile_player::OnLiked, options))
    Log(LOG_TRACE, "VXScene_profile_player::Like| 175/18 sent for %s", ShownId().c_str());
}

void VXScene_profile_player::OnLiked(Packet& reply) {
  // The global handler told the player and counted the like at the table.
  int32_t sub = 0, ok = 0;
  // The sub-code is read only to reach the ok flag.
  reply.ReadInt32(&sub);
  reply.ReadInt32(&ok);
  Log(LOG_TRACE, "VXScene_profile_player::OnLiked| %s", ok ? "counted" : "refused");
  if (ok) {
    int32_t likes = Stat(kUserLikes);
    // The like is counted locally, capped at INT32_MAX, and written back into the block so that
    // later Stat calls agree.
    if (likes < INT32_MAX) ++likes;
    std::memcpy(m_block + kUserLikes, &likes, 4);
    m_texts[7] = FormatString("Like %s", FormatNumber(likes).c_str());
    ShowTexts();
  }
}

void VXScene_profile_player::ShowInformation() {
  std::string text;
  // Joins the five statistic lines with newlines into one notice.
  for (int i = 0; i < 5; ++i) {
    if (i) text += "\n";
    text += m_texts[2 + i];
  }
  NoticeText(text, 0);
}

void VXScene_profile_player::AskReport() {
  const VXProfileTarget& t = Target();
  if (!m_at_table || m_asking || m_reported) return;
  // Reporting needs a table state of at least 2 and at least 3 seated players; with 2 seated,
  // kTooFewPlayers is shown.
  if (t.table_state < 2 || t.seated < 3) {
    Notice(kTooFewPlayers);
    return;
  }
  // Chips are checked before the confirmation, whose text names the price.
  if (GameSharedData::Instance()->Chips() < kReportPrice) {
    Notice(kNotEnoughChips);
    return;
  }
  m_asking = true;
  const std::string text = FormatString(LangMessage(kAskReport), FormatNumber(kReportPrice).c_str());
  Confirm(text, &S::ConfirmReport);
}

void VXScene_profile_player::ConfirmReport(bool yes) {
  m_asking = false;
  // m_reported is checked again in case a report went out while the box was open.
  if (!yes || m_reported) return;
  const int32_t seat = Target().seat;
  Packet request(VX_PROTOCOL_TABLE_REPORT);
  request.WriteInt32(seat);
  request.WriteInt32(-1);
  // When Send fails, m_reported stays false and the popup stays open, so the report can be tried
  // again.
  if (!Send(Route::kNoWait, request)) return;
  m_reported = true;
  Log(LOG_TRACE, "VXScene_profile_player::ConfirmReport| 211 seat %d", seat);
  Close();
}

void VXScene_profile_player::AskKick() {
  GameSharedData* d = GameSharedData::Instance();
  if (!m_at_table || m_asking || m_kicked) return;
  if (GLButtonImage* b = ButtonOf(kKick); b && b->State() == GLButton::kDisabled) return;
  // A kick needs at least one kick item; its chips are not checked here.
  if (d->InventoryCount(kItemKick) < 1) {
    Notice(kNotEnoughItems);
    return;
  }
  m_asking = true;
  const std::string text = FormatString(LangMessage(kAskKick), ShownName().c_str());
  Confirm(text, &S::ConfirmKick);
}

void VXScene_profile_player::ConfirmKick(bool yes) {
  m_asking = false;
  if (!yes || m_kicked) return;
  const int32_t seat = Target().seat;
  Packet request(VX_PROTOCOL_TABLE_ITEMS);
  request.WriteInt32(seat);
  if (!Send(Route::kNoWait, request)) return;
  m_kicked = true;
  Log(LOG_TRACE, "VXScene_profile_player::ConfirmKick| 212 seat %d", seat);
  Close();
}

int VXScene_profile_player::ItemAt(int x, int y) const {
  return m_at_table ? kItems.CellAt(x, y) : -1;
}

bool VXScene_profile_player::UseItem(int item) {
  GameSharedData* d = GameSharedData::Instance();
  const VXProfileTarget& t = Target();
  if (!m_at_table || item < 0 || item >= kTableItems) return false;
  // The price scales with the number of targets: a price of 500 with 3 other players costs 1500
  // chips.
  const int32_t targets = m_to_all ? t.other_count : 1;
  // Sending to all with no other player closes the popup and sends nothing.
  if (targets <= 0) {
    Close();
    return false;
  }
  const int64_t price = d->m_table_item_price * targets;
  if (d->Chips() < price) {
    Notice(kNotEnoughChips);
    return false;
  }
  Packet request(VX_PROTOCOL_TABLE_ITEM_ATTACK);
  // The request carries the to-all flag (1 or 0), the seat and the item index.
  request.WriteInt32(m_to_all ? 1 : 0);
  request.WriteInt32(t.seat);
  request.WriteInt32(item);
  if (!Send(Route::kNoWait, request)) return false;
  Log(LOG_TRACE, "VXScene_profile_player::UseItem| 210 item %d at seat %d%s", item, t.seat, m_to_all ? " (all)" : "");
  Close();
  return true;
}

void VXScene_profile_player::OnCellClick(int grid, int cell) {
  if (grid != kItemGrid || !m_at_table) return;
  PlayClickSound();
  UseItem(cell);
}

void VXScene_profile_player::DrawScene() {
  const int flags = GLFont::kAlignVCentre;
  if (m_has_block) {
    PlayerPictureRecord picture;
    const std::string id = ShownId();
    picture.id = id.c_str();
    GamePlayerImage::Instance()->DrawAvatar(&picture, 750.0f, 100.0f, 110.0f, 110.0f);
  }
  if (!m_at_table) return;
  // The toggle's caption beside it (the plate itself shows the switch).
  DrawText(LangMessage(kSendToAll), static_cast<float>(kToAllX[m_to_all ? 1 : 0] + 160), kToAllY + 28.0f, 20, flags,
           m_to_all ? kGold : kWhite);
  GLTexture* icons = SharedImageByName("item/item_icon_attack.png");
  if (!icons) return;
  // The icon sheet's display size is saved, frames of 80 x 80 are drawn, and the size is restored,
  // because the texture is shared by name.
  const float fw = icons->m_display_width, fh = icons->m_display_height;
  icons->SetFrameSize(kItemSize, kItemSize);
  for (int i = 0; i < kTableItems; ++i)
    icons->Draw(i, static_cast<float>(kItemX + (i % 6) * kItemStep), static_cast<float>(kItemY + (i / 6) * kItemRowStep), 0);
  icons->SetSize(fw, fh);
}

