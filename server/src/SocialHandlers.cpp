// Friends, friend requests, mail and gifts, kept in the database. The lists and the mail
// are service exchanges (one-shot connections on the master's port), each answered only
// for the account logged in from the exchange's address; the gift requests come on the
// player's own logged-in session. What reaches another player (a message, a gift, a friend
// request or its acceptance) is announced to that player's session when it is online.
// A player's block list stops all of these from the accounts on it: they are refused with
// the answer of an undeliverable request, which does not tell the sender why.
#include <cstring>
#include <ctime>
#include <string>

#include "ServerImpl.h"
#include "framework/StringUtil.h"
#include "net/messages/VXBlockMessages.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXSocialRecords.h"
#include "net/messages/VXType_user_info.h"

namespace tsrv {

namespace {

constexpr size_t kIdText = 30;
constexpr size_t kNameText = 50;
constexpr int kMailListRows = 100;  // 16 + 100 x 288 bytes fit a packet
constexpr int kGiftListRows = 60;   // 16 + 60 x 463 bytes fit a packet
constexpr int64_t kGiftMinChips = 1000000;
constexpr int64_t kGiftFeePercent = 10;
constexpr size_t kMailMaxBytes = kMailTextSize - 1;
constexpr size_t kGiftTextMaxBytes = VXType_gift::kTextSize - 1;

// The system clock, for time stamps the client compares with its own clock (characters)
// or shows (mail and gifts): never moved by --clock-offset-days, which moves the days.
int64_t ClockNow() { return static_cast<int64_t>(std::time(nullptr)); }

int32_t Stamp(int64_t t) { return static_cast<int32_t>(t); }

// A fixed text field of the request (`width` bytes): its text up to the first zero byte.
bool ReadText(Packet& p, size_t width, std::string* out) {
  char buf[kMailTextSize] = {};
  if (width > sizeof(buf) || !p.ReadBytes(buf, width)) return false;
  *out = std::string(buf, strnlen(buf, width));
  return true;
}

bool ValidUtf8(const std::string& s) { return s.empty() || Utf8Length(s) > 0; }

void PutParty(uint8_t* raw, size_t id_off, size_t name_off, size_t mark_off, const std::optional<Account>& a) {
  if (!a) return;
  PutRecordText(raw, id_off, kIdText, a->account_id);
  PutRecordText(raw, name_off, kNameText, a->nickname);
  const int32_t mark = 0;  // the plain picture frame
  std::memcpy(raw + mark_off, &mark, 4);
}

}  // namespace

// ---------------------------------------------------------------- notices

int Server::Impl::SendToAccount(int64_t account, const Packet& p) {
  int n = 0;
  for (const auto& role_map : online) {
    auto it = role_map.find(account);
    if (it == role_map.end()) continue;
    auto conn = it->second.lock();
    if (!conn || !conn->open() || !conn->logged_in) continue;
    auto copy = std::make_unique<Packet>(p);
    conn->Send(*copy);
    ++n;
  }
  return n;
}

void Server::Impl::NotifyFriend(int64_t to, const Account& from, int accepted) {
  Packet n(VX_PROTOCOL_SOCIAL_NOTICE);
  n.WriteInt32(VX_SOCIAL_FRIEND);
  n.WriteInt32(accepted);
  n.WriteFixedText(from.account_id.c_str(), kIdText);
  n.WriteFixedText(Utf8Prefix(from.nickname, kNameText - 1).c_str(), kNameText);
  SendToAccount(to, n);
}

// ---------------------------------------------------------------- records

VXType_gift Server::Impl::GiftRecord(const GiftRow& g) {
  VXType_gift r;
  r.SetGiftId(static_cast<int32_t>(g.id));
  r.SetState(g.state);
  r.SetItemIndex(g.goods.amount > 0 ? g.goods.item : -1);
  r.SetItemAmount(g.goods.amount);
  r.SetRubies(g.goods.rubies);
  r.SetChips(g.goods.chips);
  PutRecordText(r.raw, VXType_gift::kText, VXType_gift::kTextSize, g.text);
  PutParty(r.raw, VXType_gift::kSenderId, VXType_gift::kSenderName, VXType_gift::kSenderMark, store.FindById(g.sender));
  PutParty(r.raw, VXType_gift::kRecipientId, VXType_gift::kRecipientName, VXType_gift::kRecipientMark,
           store.FindById(g.recipient));
  r.SetTime(Stamp(g.sent));
  return r;
}

namespace {

VXType_mail MailRecord(Store& store, const MailRow& m) {
  VXType_mail r;
  r.SetMailId(static_cast<int32_t>(m.id));
  r.SetKind(0);
  PutParty(r.raw, VXType_mail::kSenderId, VXType_mail::kSenderName, VXType_mail::kSenderMark, store.FindById(m.sender));
  PutParty(r.raw, VXType_mail::kRecipientId, VXType_mail::kRecipientName, VXType_mail::kRecipientMark,
           store.FindById(m.recipient));
  PutRecordText(r.raw, VXType_mail::kTextStart, VXType_mail::kTextStartSize, m.text);
  r.SetTime(Stamp(m.sent));
  r.SetReadFlag(m.read ? 1 : 0);
  return r;
}

}  // namespace

// ---------------------------------------------------------------- friends

// 189: own account id, own id, own nickname, the other player's account id. Answer: ok,
// then 1 when the two became friends (the other had asked first) or 0 for a request, and
// the other's account id.
void Server::Impl::OnFriendRequest(const ConnPtr& c, Packet& p) {
  auto me = ServiceAccount(c, p);
  if (!me) return;
  std::string nick, other_id;
  auto other = ReadText(p, kNameText, &nick) && ReadText(p, kIdText, &other_id) ? store.FindByAccountId(other_id)
                                                                                 : std::nullopt;
  const bool blocked = other && store.Blocks(other->id, me->id);
  const FriendAsk ask = other && !blocked ? store.RequestFriend(me->id, other->id) : FriendAsk::kRefused;
  Packet r(VX_PROTOCOL_FRIEND_REQUEST);
  r.WriteInt32(ask == FriendAsk::kRefused ? 0 : 1);
  if (ask != FriendAsk::kRefused) {
    r.WriteInt32(ask == FriendAsk::kFriends ? 1 : 0);
    r.WriteFixedText(other->account_id.c_str(), kIdText);
    NotifyFriend(other->id, *me, ask == FriendAsk::kFriends ? 1 : 0);
  }
  c->Send(r);
  TraceF("account %lld friend request to %s: %s", static_cast<long long>(me->id), other_id.c_str(),
         blocked                      ? "refused, the addressee blocks the sender"
         : ask == FriendAsk::kRefused ? "refused"
         : ask == FriendAsk::kFriends ? "friends"
                                      : "asked");
}

// 190: own account id, own id, own nickname, the requester's account id and nickname.
// Answer: ok, the requester's account id and nickname.
void Server::Impl::OnFriendAccept(const ConnPtr& c, Packet& p) {
  auto me = ServiceAccount(c, p);
  if (!me) return;
  std::string nick, other_id, other_nick;
  auto other = ReadText(p, kNameText, &nick) && ReadText(p, kIdText, &other_id) ? store.FindByAccountId(other_id)
                                                                                 : std::nullopt;
  // Accepting the request of a player who has since blocked the accepter reaches nobody.
  const bool ok = other && !store.Blocks(other->id, me->id) && store.AcceptFriend(me->id, other->id);
  Packet r(VX_PROTOCOL_FRIEND_ACCEPT);
  r.WriteInt32(ok ? 1 : 0);
  r.WriteFixedText(other ? other->account_id.c_str() : "", kIdText);
  r.WriteFixedText(other ? Utf8Prefix(other->nickname, kNameText - 1).c_str() : "", kNameText);
  c->Send(r);
  if (ok) NotifyFriend(other->id, *me, 1);
  TraceF("account %lld accepts %s: %s", static_cast<long long>(me->id), other_id.c_str(), ok ? "friends" : "refused");
}

// 191: own account id, own id, the other player's account id: a friendship ends, or a
// request either way is withdrawn or refused. Answer: ok.
void Server::Impl::OnFriendDelete(const ConnPtr& c, Packet& p) {
  auto me = ServiceAccount(c, p);
  if (!me) return;
  std::string other_id;
  auto other = ReadText(p, kIdText, &other_id) ? store.FindByAccountId(other_id) : std::nullopt;
  const bool ok = other && store.RemoveFriend(me->id, other->id);
  Packet r(VX_PROTOCOL_FRIEND_DELETE);
  r.WriteInt32(ok ? 1 : 0);
  c->Send(r);
}

// ---------------------------------------------------------------- mail

// 184: own account id, own id, 0. Answer: unread count, 0, 0, n, then n message records
// (the messages received and sent, newest first).
void Server::Impl::OnMailList(const ConnPtr& c, Packet& p) {
  auto me = ServiceAccount(c, p);
  if (!me) return;
  const auto rows = store.MailOf(me->id, kMailListRows);
  TraceF("account %lld mail list: %zu messages", static_cast<long long>(me->id), rows.size());
  Packet r(VX_PROTOCOL_MAIL_LIST);
  r.WriteInt32(store.UnreadMail(me->id));
  r.WriteInt32(0);
  r.WriteInt32(0);
  r.WriteInt32(static_cast<int32_t>(rows.size()));
  for (const MailRow& m : rows) {
    VXType_mail rec = MailRecord(store, m);
    r.WriteBytes(rec.raw, rec.kSize);
  }
  c->Send(r);
}

// 185: own account id, own id, own nickname, the addressee's account id, 0, the text
// (text 1024). Answer: ok. The addressee, when online, gets the mail notice.
void Server::Impl::OnMailSend(const ConnPtr& c, Packet& p) {
  auto me = ServiceAccount(c, p);
  if (!me) return;
  std::string nick, to_id, text;
  int32_t zero = 0;
  const bool read = ReadText(p, kNameText, &nick) && ReadText(p, kIdText, &to_id) && p.ReadInt32(&zero) &&
                    ReadText(p, kMailTextSize, &text);
  auto to = read ? store.FindByAccountId(to_id) : std::nullopt;
  const char* why = nullptr;
  if (!read)
    why = "short request";
  else if (!to || to->is_bot)
    why = "no such player";
  else if (to->id == me->id)
    why = "to oneself";
  else if (store.Blocks(to->id, me->id))
    why = "the addressee blocks the sender";
  else if (text.empty() || text.size() > kMailMaxBytes || !ValidUtf8(text))
    why = "text not 1 to 1023 bytes of UTF-8";
  std::optional<int64_t> id;
  if (!why && !(id = store.SendMail(me->id, to->id, text, ClockNow()))) why = "not stored";
  Packet r(VX_PROTOCOL_MAIL_SEND);
  r.WriteInt32(why ? 0 : 1);
  c->Send(r);
  if (why) {
    TraceF("account %lld mail refused: %s", static_cast<long long>(me->id), why);
    return;
  }
  TraceF("account %lld mail %lld to account %lld: %zu bytes", static_cast<long long>(me->id),
         static_cast<long long>(*id), static_cast<long long>(to->id), text.size());
  Packet n(VX_PROTOCOL_SOCIAL_NOTICE);
  n.WriteInt32(VX_SOCIAL_MAIL);
  n.WriteInt32(static_cast<int32_t>(*id));
  n.WriteInt32(0);
  n.WriteFixedText(Utf8Prefix(me->nickname, kNameText - 1).c_str(), kNameText);
  SendToAccount(to->id, n);
}

// 186: own account id, own id, message id. Answer: 1, the message record and its whole
// text (text 1024); 0 alone for a message the account did not send or receive.
void Server::Impl::OnMailRead(const ConnPtr& c, Packet& p) {
  auto me = ServiceAccount(c, p);
  if (!me) return;
  int32_t id = 0;
  auto m = p.ReadInt32(&id) ? store.ReadMail(me->id, id) : std::nullopt;
  Packet r(VX_PROTOCOL_MAIL_READ);
  r.WriteInt32(m ? 1 : 0);
  if (m) {
    VXType_mail rec = MailRecord(store, *m);
    r.WriteBytes(rec.raw, rec.kSize);
    r.WriteFixedText(m->text.c_str(), kMailTextSize);
  }
  c->Send(r);
}

// 187: own account id, own id, message id: gone from the account's list. Answer: ok.
void Server::Impl::OnMailDelete(const ConnPtr& c, Packet& p) {
  auto me = ServiceAccount(c, p);
  if (!me) return;
  int32_t id = 0;
  const bool ok = p.ReadInt32(&id) && store.DeleteMail(me->id, id);
  Packet r(VX_PROTOCOL_MAIL_DELETE);
  r.WriteInt32(ok ? 1 : 0);
  c->Send(r);
}

// ---------------------------------------------------------------- gifts

// 157: own account id, own id, 0, 0. Answer: unclaimed count, 0, 0, n, then n gift
// records (received and sent, newest first).
void Server::Impl::OnGiftList(const ConnPtr& c, Packet& p) {
  auto me = ServiceAccount(c, p);
  if (!me) return;
  const auto rows = store.GiftsOf(me->id, kGiftListRows);
  Packet r(VX_PROTOCOL_GIFT_LIST);
  r.WriteInt32(store.UnclaimedGifts(me->id));
  r.WriteInt32(0);
  r.WriteInt32(0);
  r.WriteInt32(static_cast<int32_t>(rows.size()));
  for (const GiftRow& g : rows) {
    VXType_gift rec = GiftRecord(g);
    r.WriteBytes(rec.raw, rec.kSize);
  }
  c->Send(r);
}

// 158 on the player's session: a gift record naming the recipient (account id at 375) and
// what it carries. The goods leave the sender and reach the recipient at once (one
// transaction with the ledger). Answer: 1, the gift id, the gift record and the sender's
// account head; or 0 alone.
void Server::Impl::OnGiftSend(const ConnPtr& c, Packet& p) {
  VXType_gift want;
  const bool read = p.ReadBytes(want.raw, want.kSize);
  auto me = store.FindById(c->account);
  const std::string to_id = RecordText(want.raw, VXType_gift::kRecipientId, VXType_gift::kIdSize);
  auto to = read ? store.FindByAccountId(to_id) : std::nullopt;
  GiftGoods goods;
  goods.chips = want.Chips();
  goods.rubies = want.Rubies();
  goods.amount = want.ItemAmount();
  goods.item = goods.amount > 0 ? want.ItemIndex() : -1;
  const std::string text = RecordText(want.raw, VXType_gift::kText, kGiftTextMaxBytes);
  const int64_t fee = goods.chips > 0 ? goods.chips / (100 / kGiftFeePercent) : 0;  // 10 %, truncated
  const char* why = nullptr;
  if (!read || !me)
    why = "short request";
  else if (!to || to->is_bot || to->id == me->id)
    why = "no such recipient";
  else if (store.Blocks(to->id, me->id))
    why = "the recipient blocks the sender";
  else if (!store.AreFriends(me->id, to->id))
    why = "not a friend";
  else if (goods.chips < 0 || goods.rubies < 0 || goods.amount < 0)
    why = "a negative amount";
  else if (goods.chips == 0 && goods.rubies == 0 && goods.amount == 0)
    why = "nothing in it";
  else if (goods.chips > 0 && goods.chips < kGiftMinChips)
    why = "under 1000000 chips";
  else if (goods.amount > 0 && !IsItemIndex(goods.item))
    why = "no such item";
  else if (!ValidUtf8(text))
    why = "text not UTF-8";
  std::optional<GiftRow> sent;
  if (!why && !(sent = store.SendGift(me->id, to->id, goods, fee, text, ClockNow())))
    why = "the sender does not hold it";
  Packet r(VX_PROTOCOL_GIFT_SEND);
  if (why) {
    TraceF("account %lld gift refused: %s", static_cast<long long>(c->account), why);
    r.WriteInt32(0);
    c->Send(r);
    return;
  }
  TraceF("account %lld gift %lld to account %lld: %lld chips (fee %lld), %d rubies, item %d x %d",
         static_cast<long long>(me->id), static_cast<long long>(sent->id), static_cast<long long>(to->id),
         static_cast<long long>(goods.chips), static_cast<long long>(fee), goods.rubies, sent->goods.item,
         sent->goods.amount);
  const VXType_gift rec = GiftRecord(*sent);
  r.WriteInt32(1);
  r.WriteInt32(static_cast<int32_t>(sent->id));
  r.WriteBytes(rec.raw, rec.kSize);
  uint8_t block[kUserInfoSize];
  if (auto after = store.FindById(me->id)) FillUserInfo(*after, block);
  r.WriteBytes(block, kAccountHeadSize);
  c->Send(r);
  Packet n(VX_PROTOCOL_SOCIAL_NOTICE);
  n.WriteInt32(VX_SOCIAL_GIFT);
  n.WriteBytes(rec.raw, rec.kSize);
  SendToAccount(to->id, n);
}

// 159: gift id. The recipient takes a waiting gift. Answer: 1, the gift record (received)
// and the account block; or 0 alone.
void Server::Impl::OnGiftAccept(const ConnPtr& c, Packet& p) {
  int32_t id = 0;
  auto g = p.ReadInt32(&id) ? store.ReceiveGift(c->account, id) : std::nullopt;
  auto me = store.FindById(c->account);
  Packet r(VX_PROTOCOL_GIFT_ACCEPT);
  r.WriteInt32(g && me ? 1 : 0);
  if (g && me) {
    const VXType_gift rec = GiftRecord(*g);
    r.WriteBytes(rec.raw, rec.kSize);
    uint8_t block[kUserInfoSize];
    FillUserInfo(*me, block);
    r.WriteBytes(block, sizeof(block));
  }
  c->Send(r);
}

// 160: gift id: gone from the account's list (what it carried stays where it went).
// Answer: ok.
void Server::Impl::OnGiftDelete(const ConnPtr& c, Packet& p) {
  int32_t id = 0;
  const bool ok = p.ReadInt32(&id) && store.DeleteGift(c->account, id);
  Packet r(VX_PROTOCOL_GIFT_DELETE);
  r.WriteInt32(ok ? 1 : 0);
  c->Send(r);
}

// ---------------------------------------------------------------- block lists

// 230: the other player's account id. Any known account but one's own may be blocked;
// blocking it again changes nothing. Answer: VX_BLOCK_DONE, VX_BLOCK_REFUSED or
// VX_BLOCK_LIST_FULL, with the account id as asked and the account's nickname.
void Server::Impl::OnBlock(const ConnPtr& c, Packet& p) {
  VXMsg_block_request req;
  const bool read = req.Read(p);
  auto other = read && !req.account_id.empty() ? store.FindByAccountId(req.account_id) : std::nullopt;
  BlockChange done = BlockChange::kRefused;
  if (other && other->id != c->account) done = store.Block(c->account, other->id, kBlockListMax, ClockNow());
  VXMsg_block_reply r;
  r.result = done == BlockChange::kDone ? VX_BLOCK_DONE : done == BlockChange::kFull ? VX_BLOCK_LIST_FULL
                                                                                      : VX_BLOCK_REFUSED;
  r.player.SetAccountId(req.account_id);
  if (other) r.player.SetNickname(other->nickname);
  SendRecord(c, r);
  TraceF("account %lld blocks %s: %s", static_cast<long long>(c->account), other ? "an account" : "no account",
         done == BlockChange::kDone ? "on the list" : done == BlockChange::kFull ? "the list is full" : "refused");
}

// 231: the other player's account id, taken off the list. Answer: VX_BLOCK_DONE, or
// VX_BLOCK_REFUSED when it was not on it; the account id as asked and the nickname.
void Server::Impl::OnUnblock(const ConnPtr& c, Packet& p) {
  VXMsg_unblock_request req;
  const bool read = req.Read(p);
  auto other = read && !req.account_id.empty() ? store.FindByAccountId(req.account_id) : std::nullopt;
  const bool ok = other && store.Unblock(c->account, other->id);
  VXMsg_unblock_reply r;
  r.result = ok ? VX_BLOCK_DONE : VX_BLOCK_REFUSED;
  r.player.SetAccountId(req.account_id);
  if (other) r.player.SetNickname(other->nickname);
  SendRecord(c, r);
  TraceF("account %lld unblocks an account: %s", static_cast<long long>(c->account), ok ? "off the list" : "refused");
}

// 232: the index of the first entry wanted (a negative or missing one is 0). Answer: the
// list's size, that index, and a page of accounts from it, the most recently blocked first.
void Server::Impl::OnBlockList(const ConnPtr& c, Packet& p) {
  VXMsg_block_list_request req;
  if (!req.Read(p) || req.first < 0) req.first = 0;
  VXMsg_block_list r;
  r.total = store.BlockCount(c->account);
  r.first = req.first;
  for (const Account& a : store.BlockList(c->account, req.first, VXMsg_block_list::kPage)) {
    VXType_blocked_player e;
    e.SetAccountId(a.account_id);
    e.SetNickname(a.nickname);
    r.entries.push_back(e);
  }
  SendRecord(c, r);
}

}  // namespace tsrv
