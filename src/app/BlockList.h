#pragma once
// The client's copy of the player's block list: the accounts the player blocks, the most
// recently blocked first, as the server keeps them (at most kBlockListMax).
//
// After a login the list is fetched in pages (232): BeginFetch starts over and names the
// first entry to ask for; each page the server answers goes to TakePage, which names the
// next entry to ask for until the list is whole. Pages are gathered apart from the list in
// use, which the table and the screens keep reading (a list fetched again after a
// reconnect never shows an empty list meanwhile); the gathered list replaces it once the
// last page arrived. A page that does not follow the one before (a late or repeated
// answer) is ignored, and a change of the list's size between pages starts the fetch over
// (a block made elsewhere would shift the pages), a bounded number of times.
//
// The answers to the player's own block and unblock (230, 231) change the list at once
// (and the pages being gathered, so a fetch under way does not bring a change back).
//
// Main thread only, like the shared data that owns it (a worker that dispatches a reply
// holds the frame lock, as for every other part of the shared data).
#include <cstdint>
#include <string>
#include <vector>

#include "net/messages/VXBlockMessages.h"

class BlockList {
 public:
  struct Entry {
    std::string account_id;
    std::string nickname;
  };
  // How often one fetch starts over before it keeps what it has.
  static constexpr int kMaxRestarts = 3;

  // Starts a fetch; returns the first entry to ask for (0).
  int32_t BeginFetch();
  // A page of the list (232). Returns the first entry of the next page to ask for, or -1
  // when nothing more is to be asked (the list is whole, or no fetch waits for this page).
  int32_t TakePage(const VXMsg_block_list& page);
  // The answer to the player's block (230) or unblock (231): on VX_BLOCK_DONE the account
  // joins the list (first) or leaves it. Returns true when the list changed.
  bool ApplyBlock(const VXMsg_block_reply& reply);
  bool ApplyUnblock(const VXMsg_unblock_reply& reply);
  // Forgets the list (a logout: the next account's list is fetched anew).
  void Clear();

  bool Contains(const std::string& account_id) const;
  // The list in use, the newest first.
  const std::vector<Entry>& Entries() const { return m_entries; }
  // A fetch is under way.
  bool Fetching() const { return m_fetching; }
  // The list has been fetched whole at least once since the last Clear.
  bool Complete() const { return m_complete; }

 private:
  static bool Add(std::vector<Entry>& list, const VXType_blocked_player& player);
  static bool Remove(std::vector<Entry>& list, const std::string& account_id);

  std::vector<Entry> m_entries;
  std::vector<Entry> m_gathered;
  bool m_fetching = false;
  bool m_complete = false;
  int32_t m_next = 0;    // the first entry of the page the fetch waits for
  int32_t m_total = -1;  // the size the first page announced
  int m_restarts = 0;
};
