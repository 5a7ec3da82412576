#pragma once
// The two tournament lists the lobby shows: scheduled events (list 0, kind 0 and 1) and
// sit-and-go events (list 1, kind 2 and above), each with its registered flags.
//
// A whole list answer replaces both lists; a pushed record changes one entry: a status
// below 4 or from 6 up takes the tournament out (the rest close the gap), 4 or 5
// replaces its entry or appends it. Both lists are kept sorted: by kind, then sit-and-go
// events by entry fee and scheduled ones by start time (ties keep their order).
//
// Main thread only (owned by the tournament list scene).
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "net/messages/VXTableRecords.h"

struct VXTournamentEntry {
  VXType_tournament_info record;
  bool registered = false;
};

class VXTournamentBoard {
 public:
  static constexpr int kScheduled = 0;
  static constexpr int kSitAndGo = 1;
  static constexpr int kStatusOpen = 4;
  static constexpr int kStatusSeating = 5;
  static constexpr int kStatusClosed = 6;

  using RegisteredTest = std::function<bool(int32_t tournament_id)>;
  explicit VXTournamentBoard(RegisteredTest registered = {}) : m_registered(std::move(registered)) {}

  // The list a record of `kind` belongs in.
  static int ListOf(int32_t kind) { return kind >= 2 ? kSitAndGo : kScheduled; }
  // A status the lists show (open or seating).
  static bool Listed(int32_t status) { return status == kStatusOpen || status == kStatusSeating; }

  void Replace(std::span<const VXType_tournament_info> records);
  enum Change { kNone, kRemoved, kUpdated, kAdded };
  // Applies one pushed record; returns what happened to its list.
  Change Apply(const VXType_tournament_info& record);
  void Clear();

  const std::vector<VXTournamentEntry>& List(int list) const { return m_lists[list == kSitAndGo ? 1 : 0]; }
  const VXTournamentEntry* Find(int32_t tournament_id) const;
  // Re-reads the registered flags (the registrations changed).
  void RefreshRegistered();

 private:
  bool IsRegistered(int32_t id) const { return m_registered && m_registered(id); }
  static void Sort(std::vector<VXTournamentEntry>& list);

  RegisteredTest m_registered;
  std::vector<VXTournamentEntry> m_lists[2];
};
