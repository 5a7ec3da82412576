/*
 * Runs the friend scene: a fixed layout with a list for each page, the page tabs down the left, a
 * social-invitation tab, the contact-chooser button and a back button. Selecting a page presses
 * its tab and shows only its list. If the page's last reply is older than the interval, or its
 * time was cleared, it also sends that page's list request; the reply handlers fill the list and
 * stamp the time in GameSharedData. A row click asks the row which button was hit. Deleting and
 * answering change the shared counters, lists and row only after their request was accepted for
 * sending; receiving a gift and unblocking wait for the reply. The invitation page sends nothing:
 * it reloads the contacts and works out from its list which explanation to draw and where the
 * chooser button stands.
 */
#include "scenes/VXScene_friend.h"

#include <cstring>
#include <vector>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/VXProfileTarget.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXSocialRecords.h"
#include "platform/GameContacts.h"
#include "net/messages/VXBlockMessages.h"
#include "scenes/BlockChange.h"
#include "scenes/VXSItem_blocked.h"
#include "scenes/VXSItem_friend.h"
#include "scenes/VXSItem_gift.h"
#include "scenes/VXSItem_phone_friend.h"
#include "scenes/VXSItem_sms.h"
#include "scenes/VXScroll_phone_friend.h"
#include "scenes/VXScene_profile_player.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_friend;
// The list area every page uses, except the invitation list, which ends at kInviteListB to leave
// room for the charges note and the chooser.
constexpr int kListL = 463, kListT = 120, kListR = 1236, kListB = 700;
constexpr int kTabX = 52;
// Seven tabs of 80 down the left: the pages 0 to 4, the social-network invitation, and
// the blocked players (page 5) last.
constexpr int kTabSlotY[S::kPages + 1] = {105, 190, 275, 360, 445, 530, 615};
constexpr int kSocialSlot = 5;
// Maps a page to its tab slot. The blocked page (5) goes to the last slot, 6 at y 615, so slot 5
// (y 530) stays free for the social tab; page 2, for instance, gets 275.
constexpr int TabY(int page) { return kTabSlotY[page == S::kBlockedPage ? 6 : page]; }
// The pages' captions (language messages; the blocked page's is its own text).
constexpr int kTabCaptions[S::kPages] = {112, 115, 47, 116, 114, -1};
constexpr int kSocialCaption = 113;
constexpr int kTabCaptionSize = 26;
constexpr SceneWidget Tab(int id, int y, int caption) {
  return Button(id, "btn_submenu.png", kTabX, y, caption, kTabCaptionSize, LabelStyle::kLight);
}
// The blocked page's caption entry is -1, not a message, so its button is labelled again in
// OnShown.
constexpr SceneWidget PageTab(int page) { return Tab(S::kTab0 + page, TabY(page), kTabCaptions[page]); }
// The heading drawn over the page. The blocked page takes its edition text because its
// kTabCaptions entry is -1.
const char* PageCaption(int page) {
  return page == S::kBlockedPage ? EditionOf(block_change::kPageTitle) : LangMessage(kTabCaptions[page]);
}
constexpr int kChargesText = 236;
constexpr int kGiftSound = 8;
// How long the banner of a received gift stays up, in milliseconds.
constexpr int kBannerMs = 3000;

// The invitation page: its list leaves room under it for the charges note and the
// chooser button; without rows the button stands under the page's explanation.
constexpr int kInviteListB = 600;
// The chooser's place when the list has rows. With an explanation instead, it moves to
// kChooserAloneX and no higher than kChooserAloneY (see UpdateInviteView).
constexpr int kChooserX = 1001, kChooserY = 612;              // under the list, right-aligned
constexpr int kChooserAloneX = 732, kChooserAloneY = 360;     // at least; under the explanation
constexpr int kNoteX = 850, kNoteTop = 215, kNoteWidth = 700;
constexpr int kNoteHeadingSize = 30, kNoteSize = 24, kNoteLineHeight = 38, kNoteHeadingGap = 52;
constexpr int kChooserCaptionSize = 22;
// The centre of line `i` of the page's explanation: the heading, then the lines telling
// how, a little apart from it.
constexpr int NoteLineY(int i) { return i == 0 ? kNoteTop : kNoteTop + kNoteHeadingGap + (i - 1) * kNoteLineHeight; }

// Lists<4> from kList0 covers pages 0 to 3. Together with the invitation list and the blocked
// list, every page has its list at kList0 + page, which is how ShowPage and OnRowClick find it.
constexpr auto kLayout = Join(std::array{Picture("sub_bg.png", 0, 0)},
                              Lists<4>(S::kList0, kListL, kListT, kListR, kListB),
                              std::array{
                                  CustomList<VXScroll_phone_friend>(S::kList0 + S::kInvitePage, kListL, kListT, kListR,
                                                                    kInviteListB),
                                  List(S::kList0 + S::kBlockedPage, kListL, kListT, kListR, kListB),
                                  PageTab(0), PageTab(1), PageTab(2), PageTab(3), PageTab(4),
                                  PageTab(S::kBlockedPage),  // labelled with its own text (OnShown)
                                  Tab(S::kTabSocial, kTabSlotY[kSocialSlot], kSocialCaption),
                                  Button(S::kChooseContacts, "btn_b_y.png", kChooserX, kChooserY),
                                  Close("btn_back.png", 1152, 20),
                              });

// Texts the message table has no entry for, in the two editions.
constexpr EditionText kChooseCaption = {"เลือกไฟล์รายชื่อ", "연락처 파일 선택"};
constexpr EditionText kNoContactsHeading = {"ยังไม่มีรายชื่อผู้ติดต่อ", "연락처가 아직 없습니다"};
// Wrapped to kNoteWidth at kNoteSize in UpdateInviteView; the heading above it is drawn unwrapped
// and larger.
constexpr EditionText kNoContactsHow = {
    "ส่งออกรายชื่อจากโทรศัพท์หรือสมุดที่อยู่เป็นไฟล์ vCard (.vcf) แล้วกดปุ่มด้านล่างเพื่อเลือกไฟล์นั้น",
    "휴대폰이나 주소록에서 연락처를 vCard(.vcf) 파일로 내보낸 뒤 아래 버튼을 눌러 그 파일을 선택하세요."};
constexpr EditionText kAllInvitedHeading = {"เชิญทุกคนในรายชื่อแล้ว", "연락처의 모든 사람을 초대했습니다"};
constexpr EditionText kAllInvitedHow = {
    "รายชื่อที่เชิญแล้วจะกลับมาให้เชิญได้อีกเมื่อครบ 7 วัน หรือกดปุ่มด้านล่างเพื่อเลือกไฟล์รายชื่ออื่น",
    "초대한 연락처는 7일이 지나면 다시 표시됩니다. 아래 버튼을 눌러 다른 연락처 파일을 선택할 수도 있습니다."};
// Shown by Invite when the phone book file cannot be written; the row is hidden all the same.
constexpr EditionText kNotSaved = {"ไม่สามารถบันทึกรายการเชิญได้", "초대 목록을 저장할 수 없습니다."};

GameSharedData* Data() { return GameSharedData::Instance(); }

// A text field of the player's own user-info block at `off`, `width` bytes wide; AnswerRequest
// takes the own nickname from it.
std::string Own(size_t off, size_t width) {
  return RecordText(Data()->m_user_info, off, width);
}

// Counters never go below zero, so a stale or repeated decrement leaves 0.
void Decrement(int32_t& counter) {
  if (counter > 0) --counter;
}

// The request head every social exchange starts with: own account id, own id.
Packet Head(uint16_t id) {
  // Each social request opens with the own account id padded to 30 bytes, then the user number;
  // the caller appends the rest.
  Packet p(id);
  p.WriteFixedText(Data()->OwnAccountId().c_str(), 30);
  p.WriteInt32(Data()->UserNumber());
  return p;
}

// The four int32 a list reply starts with, the fourth the count; 0 when they are missing.
int32_t ListCount(Packet& reply, size_t record_size) {
  int32_t head[4] = {};
  for (int32_t& v : head)
    if (!reply.ReadInt32(&v)) return 0;
  // The count is clamped to the records the remaining bytes can hold, and a negative count gives
  // 0. For example, a count of 10 with 250 bytes left and 100-byte records returns 2, so the
  // callers' reads never run past the reply.
  const int32_t fit = static_cast<int32_t>(reply.Remaining() / record_size);
  return head[3] < 0 ? 0 : (head[3] < fit ? head[3] : fit);
}

uint32_t Stamp() {
  // Due treats a stamp of 0 as "never answered", so a tick count of exactly 0 is stored as 1 to
  // keep a fresh reply from looking unanswered.
  const uint32_t now = GetTickMs();
  return now ? now : 1;
}

}  // namespace

VXScene_friend::VXScene_friend() : GameScene(kSceneFriend, kLayout) {}

// Applies the remembered page so that tab states, list visibility and the chooser match it from
// the first frame.
int VXScene_friend::BuildWidgets() {
  ShowPage(m_page);
  return 1;
}

void VXScene_friend::OnShown() {
  if (GLButtonImage* b = ButtonOf(kChooseContacts))
    b->SetLabel(EditionOf(kChooseCaption), kChooserCaptionSize, GLFont::kAlignCentre | GLFont::kAlignVCentre);
  // The blocked tab has no message-table caption, so it gets its edition text here, in the same
  // size and alignment as the other tabs.
  if (GLButtonImage* b = ButtonOf(kTab0 + kBlockedPage)) {
    b->SetLabel(EditionOf(block_change::kPageTitle), kTabCaptionSize, GLFont::kAlignCentre | GLFont::kAlignVCentre);
  }
  // A show_param outside 0 to 5 falls back to page 0, and ShowPage writes the page it chose back
  // into show_param.
  ShowPage(show_param);
  FillFriends();
}

// Only opening sends the page's request; showing alone just lays out and fills from what
// GameSharedData already holds.
void VXScene_friend::OnOpened() { RequestPage(); }

void VXScene_friend::OnClick(int id) {
  // The tab ids run from kTab0, so the page is the id minus kTab0; this also covers the blocked
  // tab at kTab0 + 5.
  if (id >= kTab0 && id < kTab0 + kPages) SelectPage(id - kTab0);
  if (id == kTabSocial) {
    // The social-network invitation is the platform's; this one offers none.
    if (GameLogic* logic = GameLogic::InstanceIfAny())
      logic->Hooks().platform->Execute(kPlatformSocialInvite, 0, 0, "", "", 0);
  }
  // Only opens the platform's file chooser; the invitation list is refilled by FillContacts, not
  // here.
  if (id == kChooseContacts) GameContacts::Choose();
}

void VXScene_friend::SelectPage(int page) {
  ShowPage(page);
  RequestPage();
}

// Presses only the chosen tab and hides and disables every other page's list, so row clicks can
// reach the shown list alone. The chooser button exists only on the invitation page, which reloads
// its contacts on each selection.
void VXScene_friend::ShowPage(int page) {
  if (page < 0 || page >= kPages) page = 0;
  m_page = page;
  show_param = page;
  for (int i = 0; i < kPages; ++i) {
    if (GLButtonImage* b = ButtonOf(kTab0 + i)) b->SetState(i == page ? GLButton::kPressed : GLButton::kNormal);
    if (SceneList* list = ListOf(kList0 + i)) {
      list->m_hidden = i == page ? 0 : 1;
      list->m_enabled = i == page ? 1 : 0;
    }
  }
  if (GLButtonImage* b = ButtonOf(kChooseContacts)) {
    b->m_hidden = page == kInvitePage ? 0 : 1;
    b->m_enabled = page == kInvitePage ? 1 : 0;
  }
  if (page == kInvitePage) FillContacts();
}

// Sends with the scene's generic reply and timeout handlers, on the central service and without
// login. Callers change nothing locally when this returns false.
bool VXScene_friend::PostCentral(Packet& request, int32_t kind) {
  RequestOptions options;
  options.kind = kind;
  options.needs_login = false;
  options.central = true;
  return Send(Route::kService, request, SceneReplyHandler(), SceneTimeoutHandler(), options);
}

// The reply goes straight to `on_reply`, the handler that fills this page's list.
bool VXScene_friend::AskList(Packet& request, int32_t kind, void (VXScene_friend::*on_reply)(Packet&)) {
  RequestOptions options;
  options.kind = kind;
  options.needs_login = false;
  return Send(Route::kService, request, on_reply, options);
}

// A page asks only when Due allows it. With a stamp of 1000, `now` 62000 is due (61000 > 60000)
// and 61000 is not. The invitation page falls to default and sends nothing.
void VXScene_friend::RequestPage() {
  GameSharedData* d = Data();
  const uint32_t now = GetTickMs();
  switch (m_page) {
    case 0:
    case 1: {
      const uint32_t stamp = m_page == 0 ? d->m_friend_list_time : d->m_request_list_time;
      if (!Due(stamp, now)) return;
      Packet request = d->BuildFriendListRequest(m_page);
      // The kind carries the page as its last two digits, so the friend-list and request-list
      // replies are told apart.
      if (AskList(request, VX_PROTOCOL_FRIEND_LIST * 100 + m_page, &VXScene_friend::OnFriendList))
        Log(LOG_TRACE, "VXScene_friend::RequestPage| 188 kind %d", m_page);
      return;
    }
    case 2: {
      if (!Due(d->m_mail_list_time, now)) return;
      // The message request is the head followed by a single zero int32.
      Packet request = Head(VX_PROTOCOL_MAIL_LIST);
      request.WriteInt32(0);
      if (AskList(request, VX_PROTOCOL_MAIL_LIST, &VXScene_friend::OnMailList))
        Log(LOG_TRACE, "VXScene_friend::RequestPage| 184");
      return;
    }
    case 3: {
      if (!Due(d->m_gift_list_time, now)) return;
      // The gift request is the head followed by two zero int32.
      Packet request = Head(VX_PROTOCOL_GIFT_LIST);
      request.WriteInt32(0);
      request.WriteInt32(0);
      if (AskList(request, VX_PROTOCOL_GIFT_LIST, &VXScene_friend::OnGiftList))
        Log(LOG_TRACE, "VXScene_friend::RequestPage| 157");
      return;
    }
    case kBlockedPage: {
      // Filled first, so the page shows what the shared list holds even when no fetch follows.
      FillBlocked();
      // The list came whole after the login, and the answers keep it: asked again only
      // when no fetch ever ended (a lost page, a session closed under it).
      if (d->m_blocks.Complete()) return;
      VXMsg_block_list_request ask;
      ask.first = 0;
      Packet request;
      Build_Packet(ask, request);
      RequestOptions options;
      options.offline_message = kNetworkInactive;
      // The fetch starts over only once its first request is out (offline, the page
      // keeps saying what the list holds).
      if (!Send(Route::kAsync, request, &VXScene_friend::OnBlockList, options)) return;
      // The fetch is marked as started only once its first request is out, so a failed send leaves
      // Complete false and a later selection asks again.
      d->m_blocks.BeginFetch();
      Log(LOG_TRACE, "VXScene_friend::RequestPage| 232");
      return;
    }
    default:
      return;
  }
}

void VXScene_friend::OnInvalidate(int reason) {
  // A model change refills the friend, request and blocked lists whether or not their page is
  // shown.
  if (reason == kChangeModel) {
    FillFriends();
    FillBlocked();
  } else if (reason == kChangeContacts) {
    // Refilled only while the invitation page is current; any other time ShowPage reloads the
    // contacts on selection.
    if (m_page == kInvitePage) FillContacts();
  } else if (reason == kChangeMailList || reason == kChangeGiftList) {
    // The global handler cleared the list's time: the shown page asks again.
    if (IsShow()) RequestPage();
  }
}

// Copies the two shared friend lists into locals and fills pages 0 and 1, each ending in a
// 20-pixel spacer.
void VXScene_friend::FillFriends() {
  GameSharedData* d = Data();
  const std::vector<FriendRecord> friends = d->FriendList(0), requests = d->FriendList(1);
  if (SceneList* list = ListOf(kList0 + 0)) {
    list->Fill<VXSItem_friend>(std::span<const FriendRecord>(friends));
    list->AddSpacer(20);
  }
  if (SceneList* list = ListOf(kList0 + 1)) {
    list->Fill<VXSItem_friend_wait>(std::span<const FriendRecord>(requests));
    list->AddSpacer(20);
  }
  Log(LOG_TRACE, "VXScene_friend::FillFriends| %zu friends, %zu requests", friends.size(), requests.size());
}

void VXScene_friend::FillBlocked() {
  // Bound by reference to the shared entries, so the list is filled from them without a copy of
  // the vector.
  const std::vector<BlockList::Entry>& blocked = Data()->m_blocks.Entries();
  if (SceneList* list = ListOf(kList0 + kBlockedPage)) {
    list->Fill<VXSItem_blocked>(std::span<const BlockList::Entry>(blocked));
    list->AddSpacer(20);
  }
  Log(LOG_TRACE, "VXScene_friend::FillBlocked| %zu blocked", blocked.size());
}

void VXScene_friend::OnBlockList(Packet& reply) {
  // The global handler took the page and asks for the next ones; the page shows what
  // the list holds (filled again once the last page is in).
  (void)reply;
  FillBlocked();
}

void VXScene_friend::OnFriendList(Packet& reply) {
  // The global handler has stored the list in the shared data (the profile and the
  // gift popup read it there too) and stamped its time; the pages show it from there.
  (void)reply;
  FillFriends();
}

// The count comes from ListCount, so the loop reads only whole records that are present. A reply
// too short for its head still gives an empty list and a fresh stamp, and the page then waits out
// the interval.
void VXScene_friend::OnMailList(Packet& reply) {
  const int32_t n = ListCount(reply, VXType_mail::kSize);
  std::vector<VXType_mail> mail(static_cast<size_t>(n));
  for (VXType_mail& m : mail) reply.ReadBytes(m.raw, m.kSize);
  Data()->m_mail_list_time = Stamp();
  if (SceneList* list = ListOf(kList0 + 2)) {
    list->Fill<VXSItem_sms>(std::span<const VXType_mail>(mail));
    list->AddSpacer(20);
  }
  Log(LOG_TRACE, "VXScene_friend::OnMailList| %d messages", n);
}

// Same shape as OnMailList: clamp the count, read the records, stamp the time, fill page 3.
void VXScene_friend::OnGiftList(Packet& reply) {
  const int32_t n = ListCount(reply, VXType_gift::kSize);
  std::vector<VXType_gift> gifts(static_cast<size_t>(n));
  for (VXType_gift& g : gifts) reply.ReadBytes(g.raw, g.kSize);
  Data()->m_gift_list_time = Stamp();
  if (SceneList* list = ListOf(kList0 + 3)) {
    list->Fill<VXSItem_gift>(std::span<const VXType_gift>(gifts));
    list->AddSpacer(20);
  }
  Log(LOG_TRACE, "VXScene_friend::OnGiftList| %d gifts", n);
}

// Hides the row rather than removing it, so the other rows keep their indexes; Relayout closes the
// gap. OnRowClick ignores hidden rows.
void VXScene_friend::HideRow(int page, GLScrollBoxItem* row) {
  row->m_hidden = 1;
  if (SceneList* list = ListOf(kList0 + page)) list->Relayout();
}

void VXScene_friend::OnRowClick(int list_id, int index) {
  const int page = list_id - kList0;
  SceneList* list = ListOf(list_id);
  GLScrollBoxItem* row = list ? list->Row(index) : nullptr;
  if (!row || row->m_hidden) return;
  // The row decides its button from where the touch was released, not where it started.
  const int x = list->m_up_x, y = list->m_up_y;
  GameLogic* logic = GameLogic::InstanceIfAny();
  switch (page) {
    case 0: {
      auto* r = static_cast<VXSItem_friend*>(row);
      switch (r->ButtonAt(x, y)) {
        case VXSItem_friend::kMessage:
          // Without GameLogic the message button does nothing.
          if (logic) logic->Hooks().platform->Execute(kPlatformMessagePlayer, 0, 0, r->AccountId().c_str(), "", 0);
          break;
        case VXSItem_friend::kGift:
          ShowWith<kSceneSendGift>(VXGiftRecipient{r->AccountId(), r->Record().Nickname()});
          break;
        case VXSItem_friend::kDelete:
          DeleteFriend(r);
          break;
        default:
          break;
      }
      return;
    }
    case 1: {
      auto* r = static_cast<VXSItem_friend_wait*>(row);
      switch (r->ButtonAt(x, y)) {
        case VXSItem_friend_wait::kAccept:
          AnswerRequest(r, true);
          break;
        case VXSItem_friend_wait::kRefuse:
          AnswerRequest(r, false);
          break;
        case VXSItem_friend_wait::kProfile:
          VXScene_profile_player::Open(r->AccountId());
          break;
        default:
          break;
      }
      return;
    }
    case 2: {
      auto* r = static_cast<VXSItem_sms*>(row);
      if (r->ButtonAt(x, y) == VXSItem_sms::kDelete)
        DeleteMail(r);
      else
        OpenMail(r);
      return;
    }
    case 3: {
      auto* r = static_cast<VXSItem_gift*>(row);
      const VXSItem_gift::Action a = r->ButtonAt(x, y);
      // Any other part of a gift row does nothing.
      if (a == VXSItem_gift::kReceive) ReceiveGift(r);
      if (a == VXSItem_gift::kDelete) DeleteGift(r);
      return;
    }
    case kBlockedPage: {
      auto* r = static_cast<VXSItem_blocked*>(row);
      const VXSItem_blocked::Action a = r->ButtonAt(x, y);
      if (a == VXSItem_blocked::kUnblock) Unblock(r);
      if (a == VXSItem_blocked::kProfile) VXScene_profile_player::Open(r->AccountId());
      return;
    }
    case kInvitePage: {
      auto* r = static_cast<VXSItem_phone_friend*>(row);
      if (r->ButtonAt(x, y) == VXSItem_phone_friend::kInvite) Invite(r);
      return;
    }
    default:
      return;
  }
}

// The shared list, the list time and the row change only once the request was accepted for
// sending. Clearing the time makes the next page-0 request due at once.
void VXScene_friend::DeleteFriend(VXSItem_friend* row) {
  const std::string id = row->AccountId();
  Packet request = Head(VX_PROTOCOL_FRIEND_DELETE);
  request.WriteFixedText(id.c_str(), 30);
  if (!PostCentral(request, VX_PROTOCOL_FRIEND_DELETE)) return;
  Data()->RemoveFriend(0, id.c_str());
  Data()->m_friend_list_time = 0;
  HideRow(0, row);
  Log(LOG_TRACE, "VXScene_friend::DeleteFriend| 191 %s", id.c_str());
}

// Accepting sends the own nickname (50 bytes), the requester's id (30) and nickname (50). Refusing
// reuses the friend-delete request with the id only. Either way the pending-request counter drops,
// the request leaves shared list 1, and the friend list is marked due.
void VXScene_friend::AnswerRequest(VXSItem_friend_wait* row, bool accept) {
  GameSharedData* d = Data();
  const std::string id = row->AccountId();
  Packet request = Head(accept ? VX_PROTOCOL_FRIEND_ACCEPT : VX_PROTOCOL_FRIEND_DELETE);
  if (accept) request.WriteFixedText(Own(kUserNickname, 50).c_str(), 50);
  request.WriteFixedText(id.c_str(), 30);
  if (accept) request.WriteFixedText(row->Record().Nickname().c_str(), 50);
  if (!PostCentral(request, accept ? VX_PROTOCOL_FRIEND_ACCEPT : VX_PROTOCOL_FRIEND_DELETE)) return;
  Decrement(d->m_friend_requests);
  d->RemoveFriend(1, id.c_str());
  d->m_friend_list_time = 0;
  HideRow(1, row);
  Log(LOG_TRACE, "VXScene_friend::AnswerRequest| %s %s", accept ? "190 accept" : "191 refuse", id.c_str());
}

// Nothing is sent here. A message counts as read on first opening, so the unread counter drops
// only once per message.
void VXScene_friend::OpenMail(VXSItem_sms* row) {
  if (row->Unread()) {
    row->MarkRead();
    Decrement(Data()->m_unread_mail);
  }
  Log(LOG_TRACE, "VXScene_friend::OpenMail| message %d", row->Record().MailId());
  ShowWith<kSceneSmsView>(row->Record());
}

void VXScene_friend::DeleteMail(VXSItem_sms* row) {
  Packet request = Head(VX_PROTOCOL_MAIL_DELETE);
  request.WriteInt32(row->Record().MailId());
  if (!PostCentral(request, VX_PROTOCOL_MAIL_DELETE)) return;
  // Only an unread message still counted in m_unread_mail lowers it.
  if (row->Unread()) Decrement(Data()->m_unread_mail);
  HideRow(2, row);
  Log(LOG_TRACE, "VXScene_friend::DeleteMail| 187 message %d", row->Record().MailId());
}

// Rows that cannot be received are ignored. The request is the gift id alone, with no social head,
// and everything after it happens in OnGiftReceived.
void VXScene_friend::ReceiveGift(VXSItem_gift* row) {
  if (!row->Receivable()) return;
  Packet request(VX_PROTOCOL_GIFT_ACCEPT);
  request.WriteInt32(row->GiftId());
  RequestOptions options;
  options.offline_message = 6;
  if (Send(Route::kAsync, request, &VXScene_friend::OnGiftReceived, options))
    Log(LOG_TRACE, "VXScene_friend::ReceiveGift| 159 gift %d", row->GiftId());
}

void VXScene_friend::OnGiftReceived(Packet& reply) {
  int32_t ok = 0;
  VXType_gift gift;
  uint8_t block[kUserInfoSize] = {};
  // The reply must carry a non-zero flag, the gift record and a whole user-info block; if any of
  // these is missing, nothing changes.
  if (!reply.ReadInt32(&ok) || !ok || !reply.ReadBytes(gift.raw, gift.kSize) || !reply.ReadBytes(block, sizeof(block))) {
    Log(LOG_TRACE, "VXScene_friend::OnGiftReceived| refused");
    return;
  }
  GameSharedData* d = Data();
  {
    CSGuard lock(&d->m_lock);
    // The balances are replaced by the server's block, not added to, under the shared lock.
    std::memcpy(d->m_user_info, block, sizeof(block));
  }
  if (SceneList* list = ListOf(kList0 + 3)) {
    // Every row with the received gift's id is marked, not just the row that was tapped.
    for (int i = 0; i < list->RowCount(); ++i) {
      auto* r = static_cast<VXSItem_gift*>(list->Row(i));
      if (r && r->GiftId() == gift.GiftId()) r->SetReceived();
    }
  }
  Decrement(d->m_unread_gifts);
  GameLogic* logic = GameLogic::InstanceIfAny();
  // Without GameLogic the data and rows are already updated; only the sound, banner and refresh
  // are skipped.
  if (!logic) return;
  if (d->m_sound_on) logic->Hooks().sound->PlayEffect(kGiftSound);
  std::string text;
  // Rubies take precedence over chips, and chips over an item. For example, 0 rubies and 500 chips
  // uses message 97 with 500 formatted. A gift carrying none of these shows no banner.
  if (gift.Rubies() >= 1)
    text = FormatString(LangMessage(96), FormatNumber(gift.Rubies()).c_str());
  else if (gift.Chips() > 0)
    text = FormatString(LangMessage(97), FormatNumber(gift.Chips()).c_str());
  else if (VXSItem_gift::CarriesItem(gift))
    text = LangMessage(215);
  if (!text.empty()) logic->Hooks().notices->PushBanner(0, text.c_str(), "", kBannerMs);
  logic->Hooks().services->RefreshLocalPlayer();
  Log(LOG_TRACE, "VXScene_friend::OnGiftReceived| gift %d received, chips now %lld", gift.GiftId(),
      static_cast<long long>(d->Chips()));
}

void VXScene_friend::DeleteGift(VXSItem_gift* row) {
  Packet request(VX_PROTOCOL_GIFT_DELETE);
  request.WriteInt32(row->GiftId());
  // Sent with no reply handler; the row goes as soon as the request is out.
  if (!Send(Route::kNoWait, request)) return;
  // Only a gift addressed to the player and still waiting counts as unclaimed.
  if (row->Receivable()) Decrement(Data()->m_unread_gifts);
  HideRow(3, row);
  Log(LOG_TRACE, "VXScene_friend::DeleteGift| 160 gift %d", row->GiftId());
}

// The row is not hidden here. OnUnblocked refills the page after the global handler has taken the
// player off the shared list.
void VXScene_friend::Unblock(VXSItem_blocked* row) {
  Packet request = block_change::Request(false, row->AccountId());
  RequestOptions options;
  options.kind = block_change::kUnblockKind;
  options.offline_message = kNetworkInactive;
  if (Send(Route::kAsync, request, &VXScene_friend::OnUnblocked, &VXScene_friend::OnUnblockNoAnswer, options))
    Log(LOG_TRACE, "VXScene_friend::Unblock| 231 %s", row->AccountId().c_str());
}

void VXScene_friend::OnUnblocked(Packet& reply) {
  // The global handler has taken the player off the list.
  FillBlocked();
  // Tell yields an empty text when it has nothing to say, and then no notice is shown.
  const std::string box = block_change::Tell(reply, std::string());
  if (!box.empty()) NoticeText(box);
}

void VXScene_friend::OnUnblockNoAnswer() {
  Log(LOG_WARNING, "[WARNING]: VXScene_friend::OnUnblockNoAnswer| no answer");
  Notice(kNetworkInactive);
}

// ---------------------------------------------------------------- the invitation page

VXScroll_phone_friend* VXScene_friend::InviteList() const {
  // The layout made this list a CustomList<VXScroll_phone_friend>, which is what makes the cast
  // hold.
  return static_cast<VXScroll_phone_friend*>(ListOf(kList0 + kInvitePage));
}

void VXScene_friend::FillContacts() {
  VXScroll_phone_friend* list = InviteList();
  if (!list) return;
  // Kept so that UpdateInviteView can tell "no contacts at all" from "all already invited".
  m_contacts = GameContacts::Load().contacts;
  const int offered = list->Fill(m_contacts);
  UpdateInviteView();
  Log(LOG_TRACE, "VXScene_friend::FillContacts| %zu contacts, %d offered", m_contacts.size(), offered);
}

void VXScene_friend::UpdateInviteView() {
  VXScroll_phone_friend* list = InviteList();
  // Rows are shown when any contact is offered. Otherwise the view is kNoContacts when nothing was
  // loaded, or kAllInvited when contacts exist but none are offered. A missing list counts as
  // offering none.
  const InviteView view = list && list->OfferedCount() > 0 ? InviteView::kRows
                          : m_contacts.empty()             ? InviteView::kNoContacts
                                                           : InviteView::kAllInvited;
  m_invite_view = view;
  // Cleared first, so the rows view always ends with an empty note.
  m_invite_note.clear();
  if (view != InviteView::kRows) {
    const bool none = view == InviteView::kNoContacts;
    m_invite_note.push_back(EditionOf(none ? kNoContactsHeading : kAllInvitedHeading));
    for (std::string& line : WrapSceneText(EditionOf(none ? kNoContactsHow : kAllInvitedHow), kNoteSize, kNoteWidth))
      m_invite_note.push_back(std::move(line));
  }
  if (GLButtonImage* b = ButtonOf(kChooseContacts)) {
    // Under the explanation when there is one (below its last line), else under the list.
    const int lines = static_cast<int>(m_invite_note.size());
    // NoteLineY(lines) is the centre of the line after the last one. A heading with three lines
    // gives 215 + 52 + 3 × 38 = 381, plus 30 is 411, which is used. A heading with one line gives
    // 335, which is raised to 360.
    const int alone_y = NoteLineY(lines) + 30;
    b->SetImage(b->Image(), view == InviteView::kRows ? kChooserX : kChooserAloneX,
                view == InviteView::kRows ? kChooserY : (alone_y > kChooserAloneY ? alone_y : kChooserAloneY));
  }
}

// Records the phone and saves the phone book. The row is hidden and the view updated whether or
// not the save worked, so the last invitation can switch the page to its explanation; a failed
// save only adds a notice.
void VXScene_friend::Invite(VXSItem_phone_friend* row) {
  GameSharedData* d = Data();
  // Taken before the row is hidden, for the log only; -1 when there is no list.
  const int index = InviteList() ? InviteList()->RowIndex(row) : -1;
  d->AddPhone(row->Phone().c_str(), 0, false);
  const bool saved = d->SavePhoneBook();
  HideRow(kInvitePage, row);
  UpdateInviteView();
  if (!saved) {
    Log(LOG_WARNING, "[WARNING]: VXScene_friend::Invite| contact %d invited, the phone book could not be saved", index);
    NoticeText(EditionOf(kNotSaved));
    return;
  }
  Log(LOG_TRACE, "VXScene_friend::Invite| contact %d invited, phone book saved", index);
}

void VXScene_friend::DrawScene() {
  DrawText(PageCaption(m_page), 640.0f, 60.0f, 40, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
  // The fetching check keeps the "nobody blocked" line from showing while the list's pages are
  // still arriving.
  if (m_page == kBlockedPage && Data()->m_blocks.Entries().empty() && !Data()->m_blocks.Fetching()) {
    DrawText(EditionOf(block_change::kNobodyBlocked), (kListL + kListR) / 2.0f, kNoteTop, kNoteSize,
             GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
    return;
  }
  if (m_page != kInvitePage) return;
  // The charges note stands 40 pixels below the chooser's row place, at the list's left edge, and
  // is drawn even when the explanation is shown.
  DrawText(LangMessage(kChargesText), static_cast<float>(kListL + 12), static_cast<float>(kChooserY + 40), 26,
           GLFont::kAlignVCentre, kGold);
  for (size_t i = 0; i < m_invite_note.size(); ++i)
    DrawText(m_invite_note[i].c_str(), static_cast<float>(kNoteX), static_cast<float>(NoteLineY(static_cast<int>(i))),
             i == 0 ? kNoteHeadingSize : kNoteSize, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
}
