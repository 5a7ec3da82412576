#pragma once
// The input of the client-message fuzz target (fuzz_client_message), shared by the
// target, the server's packet recorder and the scripts that make seeds from it.
//
//   byte 0      the setting: bits 0-1 the mode the client is in when the records start
//               (kSetting*), bit 2 a variant of it (the lobby: on the tournament
//               server; the table without a seat: watching a full table; the table with
//               a seat: a round under way), bits 3-7 ignored
//   then records, each a tag byte (its low 4 bits the kind, the rest ignored; a kind
//   without a meaning is skipped) and the kind's fields; a record cut short by the
//   input's end ends the input:
//     kRecordPacket   id (u16 LE), payload length (u16 LE), payload: a packet as it
//                     comes off the socket (deciphered). It answers a request of its id
//                     that waits for one (an asynchronous request, a one-shot exchange
//                     with the service server) as the session would, or goes to the game
//                     logic's dispatch; a request waited for on the spot takes the
//                     next packet record of its id
//     kRecordShow     scene id (mod 23), page: shows the scene and lets it open
//     kRecordClick    scene id (mod 23), control (index into its layout's controls,
//                     mod their number), row: a click on the control's centre; on a
//                     list (its rows laid out first, as drawing does), on the centre
//                     of its row of index bits 0-2, at the point bits 3-7 say across
//                     the row (32 steps)
//     kRecordTap      x, y (each x 5, x 3 into the 1280 x 720 design space): a press and
//                     release through the game logic's pointer routing
//     kRecordTick     n: n x 100 ms pass, in frames of 100 ms (modes, scenes, mini-game
//                     and the work handed to the next frame run)
//     kRecordText     scene id, input (index among its text inputs), length, bytes:
//                     the text typed into that input
//     kRecordMiniGame action: a click on one of the mini-game's buttons
//     kRecordAnswer   flags: bit 0 a waiting question box is confirmed (else declined),
//                     bit 1 the waiting service exchanges fail (no answer)
//     kRecordLobby    button (mod 14): the lobby's button of that index is pressed
//                     (top chips, top rubies, help, settings, shop, gifts and mail,
//                     friends, coupon, free chips, tournaments, sit-and-go, point
//                     game, normal game, ranking), when the lobby is the current mode
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz_client {

enum Setting : uint8_t {
  kSettingLogin = 0,
  kSettingLobby = 1,
  kSettingTableNoSeat = 2,
  kSettingTableSeated = 3,
  kSettingVariant = 4,
};

enum RecordKind : uint8_t {
  kRecordPacket = 0,
  kRecordShow = 1,
  kRecordClick = 2,
  kRecordTap = 3,
  kRecordTick = 4,
  kRecordText = 5,
  kRecordMiniGame = 6,
  kRecordAnswer = 7,
  kRecordLobby = 8,
};

// One input made of a setting and one packet record (the server's recorder writes these).
inline std::vector<uint8_t> PacketInput(uint8_t setting, uint16_t id, const uint8_t* payload, size_t length) {
  if (length > 0xFFFF) length = 0xFFFF;
  std::vector<uint8_t> out;
  out.reserve(6 + length);
  out.push_back(setting);
  out.push_back(kRecordPacket);
  out.push_back(static_cast<uint8_t>(id & 0xFF));
  out.push_back(static_cast<uint8_t>(id >> 8));
  out.push_back(static_cast<uint8_t>(length & 0xFF));
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.insert(out.end(), payload, payload + length);
  return out;
}

}  // namespace fuzz_client
