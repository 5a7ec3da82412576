#include "app/BlockList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string Id(int n) { return "acc_" + std::to_string(n); }

VXType_blocked_player Player(const std::string& id, const std::string& name = "") {
  VXType_blocked_player p;
  p.SetAccountId(id);
  p.SetNickname(name.empty() ? "name " + id : name);
  return p;
}

// A page of a list of `total` accounts acc_<total-1> (the newest) down to acc_0, from
// entry `first`, at most `n` entries.
VXMsg_block_list Page(int32_t total, int32_t first, int32_t n = VXMsg_block_list::kPage) {
  VXMsg_block_list page;
  page.total = total;
  page.first = first;
  for (int32_t i = first; i < total && i < first + n; ++i) page.entries.push_back(Player(Id(total - 1 - i)));
  return page;
}

template <class Reply>
Reply Answer(int32_t result, const std::string& id, const std::string& name = "") {
  Reply r;
  r.result = result;
  r.player = Player(id, name);
  return r;
}

std::vector<std::string> Ids(const BlockList& list) {
  std::vector<std::string> ids;
  for (const BlockList::Entry& e : list.Entries()) ids.push_back(e.account_id);
  return ids;
}

// Runs a fetch against `pages` (the server's answer to each first entry asked) and
// returns the first entries that were asked for.
template <class Server>
std::vector<int32_t> Fetch(BlockList& list, Server server) {
  std::vector<int32_t> asked;
  for (int32_t next = list.BeginFetch(); next >= 0 && asked.size() < 50; next = list.TakePage(server(next)))
    asked.push_back(next);
  return asked;
}

}  // namespace

TEST(BlockList, FetchesPageAfterPageAndKeepsTheOldListUntilTheLastOne) {
  BlockList list;
  ASSERT_EQ(list.BeginFetch(), 0);
  EXPECT_EQ(list.TakePage(Page(450, 0)), 200);
  EXPECT_EQ(list.TakePage(Page(450, 200)), 400);
  EXPECT_TRUE(list.Fetching());
  EXPECT_TRUE(list.Entries().empty()) << "pages are gathered apart until the list is whole";
  EXPECT_EQ(list.TakePage(Page(450, 400)), -1);
  EXPECT_FALSE(list.Fetching());
  EXPECT_TRUE(list.Complete());
  ASSERT_EQ(list.Entries().size(), 450u);
  EXPECT_EQ(list.Entries().front().account_id, Id(449)) << "the newest first";
  EXPECT_EQ(list.Entries().front().nickname, "name " + Id(449));
  EXPECT_EQ(list.Entries().back().account_id, Id(0));
  EXPECT_TRUE(list.Contains(Id(123)));
  EXPECT_FALSE(list.Contains(Id(450)));
  EXPECT_FALSE(list.Contains(""));

  // Fetched again (a new login): the old list is read until the new one is whole.
  ASSERT_EQ(list.BeginFetch(), 0);
  EXPECT_TRUE(list.Contains(Id(449)));
  EXPECT_EQ(list.TakePage(Page(2, 0)), -1);
  EXPECT_EQ(Ids(list), (std::vector<std::string>{Id(1), Id(0)}));
}

TEST(BlockList, EmptyFullAndHostileListsEndTheFetch) {
  struct Case {
    const char* what;
    std::function<VXMsg_block_list(int32_t first)> server;
    std::vector<int32_t> asked;
    size_t entries;
  } cases[] = {
      {"an empty list", [](int32_t first) { return Page(0, first); }, {0}, 0},
      {"a list of exactly one page", [](int32_t first) { return Page(200, first); }, {0}, 200},
      {"a full list", [](int32_t first) { return Page(kBlockListMax, first); }, {0, 200, 400}, kBlockListMax},
      // A server announcing more than the bound is asked no further than the bound.
      {"a size past the bound", [](int32_t first) { return Page(1000000, first); }, {0, 200, 400}, kBlockListMax},
      // Short pages still follow one another.
      {"pages of 3", [](int32_t first) { return Page(7, first, 3); }, {0, 3, 6}, 7},
      // A page that stops early ends the list with what came.
      {"a page cut short", [](int32_t first) { return first == 0 ? Page(300, 0) : Page(300, first, 0); },
       {0, 200}, 200},
      // The same entries again and again: asked once more, not without end.
      {"a server repeating its first page",
       [](int32_t first) {
         VXMsg_block_list p = Page(900, 0);
         p.first = first;
         return p;
       },
       {0, 200}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockList list;
    EXPECT_EQ(Fetch(list, c.server), c.asked);
    EXPECT_FALSE(list.Fetching());
    EXPECT_EQ(list.Entries().size(), c.entries);
  }
}

TEST(BlockList, PagesOutOfStepAreIgnoredAndAChangeBetweenPagesStartsOver) {
  BlockList list;
  // No fetch under way: a page that arrives anyway changes nothing.
  EXPECT_EQ(list.TakePage(Page(3, 0)), -1);
  EXPECT_TRUE(list.Entries().empty());
  EXPECT_FALSE(list.Complete());

  ASSERT_EQ(list.BeginFetch(), 0);
  EXPECT_EQ(list.TakePage(Page(300, 0)), 200);
  EXPECT_EQ(list.TakePage(Page(300, 0)), -1) << "a repeated page is not the one asked for";
  EXPECT_TRUE(list.Fetching());
  // One more account was blocked elsewhere between the pages: the pages shifted, the
  // fetch starts over and gathers the new list whole.
  EXPECT_EQ(list.TakePage(Page(301, 200)), 0);
  EXPECT_EQ(list.TakePage(Page(301, 0)), 200);
  EXPECT_EQ(list.TakePage(Page(301, 200)), -1);
  EXPECT_EQ(list.Entries().size(), 301u);

  // A list that keeps changing is started over a bounded number of times.
  int32_t size = 400;
  std::vector<int32_t> asked = Fetch(list, [&](int32_t first) { return Page(first == 0 ? size : ++size, first); });
  EXPECT_EQ(asked.size(), static_cast<size_t>(2 * (BlockList::kMaxRestarts + 1) + 1));
  EXPECT_FALSE(list.Fetching());
}

TEST(BlockList, BlockAndUnblockAnswersChangeTheListOnlyWhenDone) {
  BlockList list;
  Fetch(list, [](int32_t first) { return Page(2, first); });
  ASSERT_EQ(Ids(list), (std::vector<std::string>{Id(1), Id(0)}));

  EXPECT_TRUE(list.ApplyBlock(Answer<VXMsg_block_reply>(VX_BLOCK_DONE, "boon", "Boon")));
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"boon", Id(1), Id(0)})) << "the newest first";
  EXPECT_EQ(list.Entries().front().nickname, "Boon");
  EXPECT_FALSE(list.ApplyBlock(Answer<VXMsg_block_reply>(VX_BLOCK_DONE, "boon"))) << "already there: once";

  // Refusals and a full list change nothing; an answer without an account neither.
  EXPECT_FALSE(list.ApplyBlock(Answer<VXMsg_block_reply>(VX_BLOCK_REFUSED, "chai")));
  EXPECT_FALSE(list.ApplyBlock(Answer<VXMsg_block_reply>(VX_BLOCK_LIST_FULL, "chai")));
  EXPECT_FALSE(list.ApplyBlock(Answer<VXMsg_block_reply>(VX_BLOCK_DONE, "")));
  EXPECT_FALSE(list.ApplyUnblock(Answer<VXMsg_unblock_reply>(VX_BLOCK_REFUSED, "boon")));
  EXPECT_FALSE(list.ApplyUnblock(Answer<VXMsg_unblock_reply>(VX_BLOCK_DONE, "nobody")));
  EXPECT_EQ(list.Entries().size(), 3u);

  EXPECT_TRUE(list.ApplyUnblock(Answer<VXMsg_unblock_reply>(VX_BLOCK_DONE, "boon")));
  EXPECT_FALSE(list.Contains("boon"));
  EXPECT_EQ(Ids(list), (std::vector<std::string>{Id(1), Id(0)}));

  // A change while a fetch gathers pages is not undone by the fetch's end.
  ASSERT_EQ(list.BeginFetch(), 0);
  EXPECT_EQ(list.TakePage(Page(3, 0, 2)), 2);
  EXPECT_TRUE(list.ApplyBlock(Answer<VXMsg_block_reply>(VX_BLOCK_DONE, "dao")));
  list.ApplyUnblock(Answer<VXMsg_unblock_reply>(VX_BLOCK_DONE, Id(2)));  // only on a gathered page
  EXPECT_EQ(list.TakePage(Page(3, 2)), -1);
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"dao", Id(1), Id(0)}));

  list.Clear();
  EXPECT_TRUE(list.Entries().empty());
  EXPECT_FALSE(list.Complete());
}

TEST(BlockList, TheCopyNeverHoldsMoreThanTheServersBound) {
  BlockList list;
  Fetch(list, [](int32_t first) { return Page(kBlockListMax, first); });
  ASSERT_EQ(list.Entries().size(), static_cast<size_t>(kBlockListMax));
  EXPECT_FALSE(list.ApplyBlock(Answer<VXMsg_block_reply>(VX_BLOCK_DONE, "one_more")));
  EXPECT_EQ(list.Entries().size(), static_cast<size_t>(kBlockListMax));
}
