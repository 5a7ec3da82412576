/*
 * Keeps the two tournament lists in step with the server: Replace rebuilds both from a full
 * answer, Apply merges one pushed record, and both consult the registered test whenever they store
 * an entry. Find and RefreshRegistered walk both lists.
 */
#include "scenes/VXTournamentBoard.h"

#include <algorithm>

void VXTournamentBoard::Clear() {
  m_lists[0].clear();
  m_lists[1].clear();
}

void VXTournamentBoard::Replace(std::span<const VXType_tournament_info> records) {
  Clear();
  for (const VXType_tournament_info& r : records) {
    // Records with an id below 1 are dropped here as in Apply, so no stored entry has such an id.
    if (r.TournamentId() < 1) continue;
    m_lists[ListOf(r.Kind())].push_back({r, IsRegistered(r.TournamentId())});
  }
  Sort(m_lists[0]);
  Sort(m_lists[1]);
}

VXTournamentBoard::Change VXTournamentBoard::Apply(const VXType_tournament_info& record) {
  const int32_t id = record.TournamentId();
  if (id < 1) return kNone;
  std::vector<VXTournamentEntry>& list = m_lists[ListOf(record.Kind())];
  auto it = std::find_if(list.begin(), list.end(), [id](const VXTournamentEntry& e) { return e.record.TournamentId() == id; });
  // A record whose status is not listed can only remove; an unknown id with such a status changes
  // nothing.
  if (!Listed(record.Status())) {
    if (it == list.end()) return kNone;
    list.erase(it);
    return kRemoved;
  }
  Change change = kUpdated;
  if (it == list.end()) {
    list.push_back({record, IsRegistered(id)});
    change = kAdded;
  } else {
    it->record = record;
    it->registered = IsRegistered(id);
  }
  Sort(list);
  return change;
}

const VXTournamentEntry* VXTournamentBoard::Find(int32_t tournament_id) const {
  for (const auto& list : m_lists)
    for (const VXTournamentEntry& e : list)
      if (e.record.TournamentId() == tournament_id) return &e;
  return nullptr;
}

void VXTournamentBoard::RefreshRegistered() {
  for (auto& list : m_lists)
    for (VXTournamentEntry& e : list) e.registered = IsRegistered(e.record.TournamentId());
}

void VXTournamentBoard::Sort(std::vector<VXTournamentEntry>& list) {
  std::stable_sort(list.begin(), list.end(), [](const VXTournamentEntry& a, const VXTournamentEntry& b) {
    const auto& x = a.record;
    const auto& y = b.record;
    if (x.Kind() != y.Kind()) return x.Kind() < y.Kind();
    // Kinds are equal here, so one test on x decides for both: sit-and-go events order by fee,
    // scheduled ones by start, and stable_sort keeps ties in their previous order.
    if (x.Kind() >= 2) return x.EntryFee() < y.EntryFee();
    return x.StartTime() < y.StartTime();
  });
}
