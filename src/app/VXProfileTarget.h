#pragma once
// The subjects of the two scenes about another player (app/VXSceneSubjects.h): the
// player the other-player profile shows and the player a gift goes to. Whoever opens
// the scene (a lobby portrait, a ranking or friend row, a table seat, the profile
// itself) builds one and hands it over with the scene; nothing of it is kept elsewhere.
#include <cstdint>
#include <string>

#include "net/messages/VXType_user_info.h"

// The player the other-player profile shows.
struct VXProfileTarget {
  char account_id[31] = {};
  // The table handed over the seat's account block: no profile request is sent.
  int32_t from_table = 0;
  uint8_t block[kUserInfoSize] = {};
  int32_t seat = -1;
  int32_t host = 0;             // 1 when the own seat is the table's host seat
  int32_t table_state = 0;      // the table's state when the seat was tapped
  int32_t tournament_id = 0;    // 0 or less: not a tournament table
  int32_t seated = 0;           // occupied seats, the own one included
  int32_t other_seats[4] = {};  // the occupied seats other than the own one
  int32_t other_count = 0;

  // A target named by account id alone (the profile asks the server for the rest); the
  // id is cut to its 30-byte field.
  static VXProfileTarget Of(const std::string& id) {
    VXProfileTarget t;
    id.copy(t.account_id, 30);
    return t;
  }
  std::string AccountId() const {
    size_t n = 0;
    while (n < 30 && account_id[n]) ++n;
    return std::string(account_id, n);
  }
};

// The player the gift popup gives chips to. An empty nickname is looked up in the
// friend list (the account id is shown when it is not there).
struct VXGiftRecipient {
  std::string account_id;
  std::string nickname;
};
