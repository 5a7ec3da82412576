// Global messages of the social side: mail, gifts, friends and the block list (notices,
// replies that change the shared lists, the counters of what is unread).
#include <vector>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/GlobalMessages.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "net/IGameSession.h"
#include "net/messages/VXBlockMessages.h"
#include "net/messages/VXGlobalMessages.h"

using namespace global_read;

namespace {

constexpr size_t kAccountIdSize = 30;
constexpr size_t kNicknameSize = 50;
// The item table has 23 entries: an index of 23 or more names no item.
constexpr int32_t kGiftItemEntries = 23;

// A gift, a message or a friend request the server could not deliver says so with the
// "command failed" text (the player would otherwise believe it went).
constexpr int kCommandFailed = 142;

// ---------------------------------------------------------------- the social notice

void MailNotice(const GlobalContext& ctx, Packet& p, bool outside_play) {
  Skip(p, 8);
  const std::string sender = Text(p, kNicknameSize);
  Increment(ctx.data->m_unread_mail);
  ctx.data->m_mail_list_time = 0;
  ctx.Screen().RequestAttention("new message");
  if (outside_play)
    ctx.Banner(2, FormatString(LangMessage(119), sender.c_str()));
  else
    ctx.ReloadFriendPage(kFriendPageMail);
}

void GiftNotice(const GlobalContext& ctx, Packet& p) {
  VXType_gift gift;
  p.ReadBytes(gift.raw, gift.kSize);
  Increment(ctx.data->m_unread_gifts);
  ctx.data->m_gift_list_time = 0;
  const std::string sender = gift.SenderName();
  std::string text;
  if (gift.Rubies() >= 1)
    text = FormatString(LangMessage(121), sender.c_str(), FormatNumber(gift.Rubies()).c_str());
  else if (gift.Chips() > 0)
    text = FormatString(LangMessage(120), sender.c_str(), FormatNumber(gift.Chips()).c_str());
  else if (gift.ItemIndex() >= 0 && gift.ItemIndex() < kGiftItemEntries && gift.ItemAmount() > 0)
    text = FormatString(LangMessage(122), sender.c_str());
  ctx.Banner(1, text, sender.c_str());
  ctx.ReloadFriendPage(kFriendPageGifts);
}

void FriendNotice(const GlobalContext& ctx, Packet& p, bool outside_play) {
  GameSharedData* d = ctx.data;
  const int32_t accepted = Int32(p);
  const std::string account_id = Text(p, kAccountIdSize);
  const std::string nickname = Text(p, kNicknameSize);
  const char* format;
  if (accepted) {
    d->m_friend_list_time = 0;
    d->AddFriend(0, account_id.c_str(), nickname.c_str(), 1);
    format = LangMessage(118);
  } else {
    Increment(d->m_friend_requests);
    d->m_request_list_time = 0;
    format = LangMessage(117);
    ctx.Screen().RequestAttention("friend request");
  }
  if (outside_play) ctx.Banner(3, FormatString(format, nickname.c_str()), nickname.c_str());
}

GlobalOutcome OnSocialNotice(const GlobalContext& ctx, Packet& p) {
  const bool outside_play = ctx.HasMode() && !ctx.InPlayMode();
  switch (Int32(p, -1)) {
    case VX_SOCIAL_MAIL:
      MailNotice(ctx, p, outside_play);
      break;
    case VX_SOCIAL_GIFT:
      GiftNotice(ctx, p);
      break;
    case VX_SOCIAL_FRIEND:
      FriendNotice(ctx, p, outside_play);
      break;
    default:
      break;
  }
  return Consumed();
}

// ---------------------------------------------------------------- replies

GlobalOutcome OnGiftSent(const GlobalContext& ctx, Packet& p) {
  if (Int32(p, 0) == 0) {
    // A refused gift says so with the table's "command failed" text.
    ctx.Banner(0, LangMessage(kCommandFailed));
    return Consumed();
  }
  Skip(p, 4 + VXType_gift::kSize);
  ctx.ReadAccount(p, kAccountHeadSize);
  ctx.data->m_gift_list_time = 0;
  ctx.Banner(0, LangMessage(128));
  ctx.Scenes().HideScene(kSceneSendGift);
  ctx.ReloadFriendPage(kFriendPageGifts);
  ctx.Sync();
  return Consumed();
}

// Deleting a gift, a mail or a friend: the row is already gone, the answer says nothing.
GlobalOutcome OnDeleted(const GlobalContext&, Packet&) { return Consumed(); }

GlobalOutcome OnServiceState(const GlobalContext& ctx, Packet& p) {
  GameSharedData* d = ctx.data;
  Skip(p, 4);
  d->m_unread_mail = Count(p, d->m_unread_mail);
  d->m_unread_gifts = Count(p, d->m_unread_gifts);
  d->m_friend_requests = Count(p, d->m_friend_requests);
  return Consumed();
}

GlobalOutcome OnMailSent(const GlobalContext& ctx, Packet& p) {
  if (Int32(p, 0) != 0) {
    ctx.data->m_mail_list_time = 0;
    ctx.ReloadFriendPage(kFriendPageMail);
  } else {
    ctx.Banner(0, LangMessage(kCommandFailed));
  }
  return Consumed();
}

GlobalOutcome OnFriendList(const GlobalContext& ctx, Packet& p) {
  GameSharedData* d = ctx.data;
  const int32_t announced = Int32(p, 0);
  const int32_t kind = Int32(p, -1);
  Skip(p, 8);
  if (kind < 0 || kind > 2) return Consumed();
  const int32_t count = BoundedCount(p, announced, sizeof(FriendRecord));
  std::vector<FriendRecord> records(static_cast<size_t>(count));
  for (FriendRecord& r : records) p.ReadBytes(r.raw, sizeof(r.raw));
  d->ReplaceFriendList(kind, records);
  // The friend scene's own request fills its page in its handler; a list that came
  // unasked (the login's) is shown when the scene is told.
  if (!ctx.asker_answers) ctx.Scenes().Invalidate(kSceneFriend, kChangeModel);
  if (kind == 0) d->m_friend_list_time = GetTickMs();
  if (kind == 1) d->m_request_list_time = GetTickMs();
  return Consumed();
}

GlobalOutcome OnFriendRequest(const GlobalContext& ctx, Packet& p) {
  GameSharedData* d = ctx.data;
  if (Int32(p, 0) == 0) {
    ctx.Banner(0, LangMessage(kCommandFailed));
    return Consumed();
  }
  const int32_t accepted = Int32(p, 0);
  const std::string name = Text(p, kAccountIdSize);
  if (accepted >= 1) {
    d->m_friend_list_time = 0;
    d->AddFriend(0, name.c_str(), "", 1);
  } else {
    d->AddFriend(2, name.c_str(), "", 0);
  }
  return Consumed();
}

GlobalOutcome OnFriendAccept(const GlobalContext& ctx, Packet& p) {
  GameSharedData* d = ctx.data;
  const int32_t ok = Int32(p, 0);
  const std::string account_id = Text(p, kAccountIdSize);
  const std::string nickname = Text(p, kNicknameSize);
  if (ok) {
    d->m_friend_list_time = 0;
    d->AddFriend(0, account_id.c_str(), nickname.c_str(), 1);
    ctx.Banner(4, FormatString(LangMessage(118), nickname.c_str()), account_id.c_str());
  }
  return Consumed();
}

GlobalOutcome OnSocialFriends(const GlobalContext& ctx, Packet&) {
  ctx.data->m_friend_list_time = 0;
  ctx.data->RequestFriendList(0, &ctx.Exchanges());
  return Consumed();
}

// ---------------------------------------------------------------- the block list

// Asks for the block list's page from entry `first` on the current session (the list
// travels on the player's own session, master or game server alike). A fetch whose
// request cannot leave stays unfinished: the list in use is kept, and the next login or
// the blocked players' page asks again.
void AskBlockPage(const GlobalContext& ctx, int32_t first) {
  IGameSession* session = ctx.logic ? ctx.logic->CurrentSession() : nullptr;
  VXMsg_block_list_request request;
  request.first = first;
  Packet p;
  Build_Packet(request, p);
  if (!session || !session->IsConnected() || !session->SendNoWait(p))
    Log(LOG_WARNING, "[WARNING]: GameLogic::ProcessPacket| 232 block list page from %d not sent", first);
}

// The shown scenes that read the list read it again.
void BlockListChanged(const GlobalContext& ctx) {
  ctx.Scenes().Invalidate(kSceneFriend, kChangeModel);
  ctx.Scenes().Invalidate(kSceneProfilePlayer, kChangeModel);
}

GlobalOutcome OnBlockListPage(const GlobalContext& ctx, Packet& p) {
  VXMsg_block_list page;
  if (!page.Read(p)) {
    Log(LOG_WARNING, "[WARNING]: GameLogic::ProcessPacket| 232 block list page refused (%zu bytes)", p.PayloadLength());
    return Consumed();
  }
  BlockList& blocks = ctx.data->m_blocks;
  const bool fetching = blocks.Fetching();
  const int32_t next = blocks.TakePage(page);
  if (next >= 0) {
    AskBlockPage(ctx, next);
  } else if (fetching && !blocks.Fetching()) {
    Log(LOG_TRACE, "GameLogic::ProcessPacket| 232 block list: %zu accounts", blocks.Entries().size());
    BlockListChanged(ctx);
  }
  return Consumed();
}

template <class Reply, bool (BlockList::*apply)(const Reply&)>
GlobalOutcome OnBlockChange(const GlobalContext& ctx, Packet& p) {
  Reply reply;
  if (!reply.Read(p)) return Consumed();
  if ((ctx.data->m_blocks.*apply)(reply)) BlockListChanged(ctx);
  Log(LOG_TRACE, "GameLogic::ProcessPacket| %d result %d: %zu blocked", static_cast<int>(Reply::kId), reply.result,
      ctx.data->m_blocks.Entries().size());
  return Consumed();
}

constexpr GlobalMessageRow kRows[] = {
    {VX_PROTOCOL_GIFT_SEND, OnGiftSent},
    {VX_PROTOCOL_GIFT_DELETE, OnDeleted},
    {VX_PROTOCOL_SOCIAL_NOTICE, OnSocialNotice},
    {VX_PROTOCOL_SERVICE_STATE, OnServiceState},
    {VX_PROTOCOL_MAIL_SEND, OnMailSent},
    {VX_PROTOCOL_MAIL_DELETE, OnDeleted},
    {VX_PROTOCOL_FRIEND_LIST, OnFriendList},
    {VX_PROTOCOL_FRIEND_REQUEST, OnFriendRequest},
    {VX_PROTOCOL_FRIEND_ACCEPT, OnFriendAccept},
    {VX_PROTOCOL_FRIEND_DELETE, OnDeleted},
    {VX_PROTOCOL_SOCIAL_FRIENDS, OnSocialFriends},
    {VX_PROTOCOL_BLOCK, OnBlockChange<VXMsg_block_reply, &BlockList::ApplyBlock>},
    {VX_PROTOCOL_UNBLOCK, OnBlockChange<VXMsg_unblock_reply, &BlockList::ApplyUnblock>},
    {VX_PROTOCOL_BLOCK_LIST, OnBlockListPage},
};

}  // namespace

std::span<const GlobalMessageRow> SocialMessageRows() { return kRows; }

void FetchBlockList(const GlobalContext& ctx) { AskBlockPage(ctx, ctx.data->m_blocks.BeginFetch()); }
