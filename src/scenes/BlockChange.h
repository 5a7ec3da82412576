#pragma once
// What the screens share about blocking a player: the requests (230 block, 231 unblock),
// the texts, and how an answer is told to the player. The profile's Block / Unblock
// button and the friend scene's page of blocked players send through their own scene
// (GameScene::Send) and hand the answer here; the global handler has already changed the
// shared block list (GameSharedData::m_blocks) by then.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "app/LanguageMessages.h"
#include "net/Packet.h"

namespace block_change {

// The request kinds, one of each pending at a time per scene.
constexpr int32_t kBlockKind = 230;
constexpr int32_t kUnblockKind = 231;

// Texts the message table has no entry for, in the two editions.
constexpr EditionText kBlock = {"บล็อก", "차단"};
constexpr EditionText kUnblock = {"เลิกบล็อก", "차단 해제"};
// The question before a block; %s the player's nickname.
constexpr EditionText kAskBlock = {
    "บล็อก %s หรือไม่?\nผู้เล่นนี้จะส่งข้อความ ของขวัญ คำขอเป็นเพื่อน และแชทที่โต๊ะถึงคุณไม่ได้",
    "%s 님을 차단할까요?\n이 플레이어는 메시지, 선물, 친구 요청, 테이블 채팅을 보낼 수 없게 됩니다."};
constexpr EditionText kBlocked = {"บล็อก %s แล้ว", "%s 님을 차단했습니다"};
constexpr EditionText kUnblocked = {"เลิกบล็อก %s แล้ว", "%s 님의 차단을 해제했습니다"};
constexpr EditionText kListFull = {"รายชื่อที่บล็อกเต็มแล้ว (500 คน)\nเลิกบล็อกผู้เล่นคนอื่นก่อน",
                                   "차단 목록이 가득 찼습니다 (500명).\n다른 플레이어의 차단을 먼저 해제하세요."};
// The friend scene's page: its tab and the line shown when nobody is blocked.
constexpr EditionText kPageTitle = {"ผู้เล่นที่บล็อก", "차단 목록"};
constexpr EditionText kNobodyBlocked = {"คุณยังไม่ได้บล็อกผู้เล่นคนใด", "차단한 플레이어가 없습니다"};

// The request to block (`block`) or unblock the account `account_id`.
Packet Request(bool block, const std::string& account_id);

// Reads the answer `reply` (230 or 231) and, when it is done, tells the player with a
// banner. Returns the text the scene shows in the message box otherwise (the list is
// full, or the server refused), empty when done. `name` names the player when the answer
// carries no nickname.
std::string Tell(Packet& reply, const std::string& name);

}  // namespace block_change
