// Fuzz target: the round history file as the history scene reads it. Any bytes must
// decode without reading out of bounds or allocating past the file's caps; every round
// taken must encode and decode again to the same round, and its replay must step through
// every move of it without making more cards than the record holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/RoundHistory.h"

namespace rh = round_history;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > rh::kMaxFileBytes) return 0;
  std::vector<rh::Round> rounds;
  if (!rh::DecodeFile(data, size, &rounds)) {
    if (!rounds.empty()) std::abort();  // a file that is not one yields nothing
    return 0;
  }
  if (rounds.size() > static_cast<size_t>(rh::kMaxRounds)) std::abort();
  for (const rh::Round& r : rounds) {
    if (r.moves.size() > static_cast<size_t>(rh::kMaxMoves)) std::abort();
    const std::string bytes = rh::EncodeRound(r);
    rh::Round back;
    if (!rh::DecodeRound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &back) || !(back == r))
      std::abort();
    const int steps = rh::Steps(r);
    for (int step = 0; step <= steps; ++step) {
      const rh::TableState t = rh::StateAt(r, step);
      size_t cards = t.pile.size();
      for (int s = 0; s < rh::kSeats; ++s) {
        cards += t.hands[s].size();
        for (const auto& meld : t.melds[s]) cards += meld.size();
      }
      // Every card on the replayed table came from the record's lists.
      if (cards > static_cast<size_t>(rh::kMaxCardsPerList) * (rh::kSeats * 2 + 1) + bytes.size()) std::abort();
    }
  }
  // The whole file written again reads back the same rounds.
  const std::string file = rh::EncodeFile(rounds);
  std::vector<rh::Round> again;
  if (!rh::DecodeFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &again) || again.size() != rounds.size())
    std::abort();
  for (size_t i = 0; i < again.size(); ++i)
    if (!(again[i] == rounds[i])) std::abort();
  return 0;
}
