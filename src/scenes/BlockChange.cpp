/*
 * Builds the block or unblock request for an account and turns the server's answer into what the
 * player sees. A done answer shows a banner; any other answer yields the text for the scene's
 * message box.
 */
#include "scenes/BlockChange.h"

#include "app/GameLogic.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "net/messages/VXBlockMessages.h"

namespace block_change {

namespace {
constexpr int kBannerMs = 3000;
constexpr int kCommandFailed = 142;
}  // namespace

Packet Request(bool block, const std::string& account_id) {
  Packet p;
  if (block) {
    VXMsg_block_request r;
    r.account_id = account_id;
    Build_Packet(r, p);
  } else {
    VXMsg_unblock_request r;
    r.account_id = account_id;
    Build_Packet(r, p);
  }
  return p;
}

std::string Tell(Packet& reply, const std::string& name) {
  // Both answers have the same shape.
  VXMsg_block_reply answer;
  // A reply that does not read whole is treated as refused.
  const bool whole = answer.Read(reply) != 0;
  const int32_t result = whole ? answer.result : VX_BLOCK_REFUSED;
  // The reply's id tells a block answer from an unblock answer.
  const bool block = reply.id == VX_PROTOCOL_BLOCK;
  std::string shown = answer.player.Nickname();
  if (shown.empty()) shown = name;
  Log(LOG_TRACE, "block_change::Tell| %s %s: result %d", block ? "230 block" : "231 unblock",
      answer.player.AccountId().c_str(), result);
  if (result == VX_BLOCK_DONE) {
    // Without a GameLogic instance no banner appears, but the empty return still reports success.
    if (GameLogic* logic = GameLogic::InstanceIfAny()) {
      const std::string text = FormatString(EditionOf(block ? kBlocked : kUnblocked), shown.c_str());
      logic->Hooks().notices->PushBanner(0, text.c_str(), "", kBannerMs);
    }
    return std::string();
  }
  return result == VX_BLOCK_LIST_FULL ? EditionOf(kListFull) : LangMessage(kCommandFailed);
}

}  // namespace block_change
