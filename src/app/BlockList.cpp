#include "app/BlockList.h"

#include <algorithm>

int32_t BlockList::BeginFetch() {
  m_gathered.clear();
  m_fetching = true;
  m_next = 0;
  m_total = -1;
  m_restarts = 0;
  return 0;
}

int32_t BlockList::TakePage(const VXMsg_block_list& page) {
  if (!m_fetching || page.first != m_next) return -1;
  if (m_total < 0) {
    m_total = page.total;
  } else if (page.total != m_total && m_restarts < kMaxRestarts) {
    // The list changed between two pages: what was gathered may miss or repeat an entry.
    ++m_restarts;
    m_gathered.clear();
    m_total = -1;
    m_next = 0;
    return 0;
  }
  bool added = false;
  for (const VXType_blocked_player& e : page.entries) {
    if (m_gathered.size() >= static_cast<size_t>(kBlockListMax)) break;
    added = Add(m_gathered, e) || added;
  }
  m_next = page.first + static_cast<int32_t>(page.entries.size());
  // Done at the end of the list, at its bound, or when a page brought nothing new (a
  // server repeating itself is not asked without end).
  if (!added || m_next >= m_total || m_gathered.size() >= static_cast<size_t>(kBlockListMax)) {
    m_entries.swap(m_gathered);
    m_gathered.clear();
    m_fetching = false;
    m_complete = true;
    return -1;
  }
  return m_next;
}

bool BlockList::Add(std::vector<Entry>& list, const VXType_blocked_player& player) {
  Entry e{player.AccountId(), player.Nickname()};
  if (e.account_id.empty()) return false;
  for (const Entry& have : list)
    if (have.account_id == e.account_id) return false;
  list.push_back(std::move(e));
  return true;
}

bool BlockList::Remove(std::vector<Entry>& list, const std::string& account_id) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.account_id == account_id; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

bool BlockList::ApplyBlock(const VXMsg_block_reply& reply) {
  const std::string id = reply.player.AccountId();
  if (reply.result != VX_BLOCK_DONE || id.empty() || Contains(id)) return false;
  // The newest block comes first. A full list refuses on the server: the copy never
  // holds more than the server's bound.
  if (m_entries.size() >= static_cast<size_t>(kBlockListMax)) return false;
  m_entries.insert(m_entries.begin(), Entry{id, reply.player.Nickname()});
  if (m_fetching) {
    Remove(m_gathered, id);
    m_gathered.insert(m_gathered.begin(), Entry{id, reply.player.Nickname()});
  }
  return true;
}

bool BlockList::ApplyUnblock(const VXMsg_unblock_reply& reply) {
  const std::string id = reply.player.AccountId();
  if (reply.result != VX_BLOCK_DONE || id.empty()) return false;
  if (m_fetching) Remove(m_gathered, id);
  return Remove(m_entries, id);
}

void BlockList::Clear() {
  m_entries.clear();
  m_gathered.clear();
  m_fetching = false;
  m_complete = false;
  m_next = 0;
  m_total = -1;
  m_restarts = 0;
}

bool BlockList::Contains(const std::string& account_id) const {
  if (account_id.empty()) return false;
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [&](const Entry& e) { return e.account_id == account_id; });
}
