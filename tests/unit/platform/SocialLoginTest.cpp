/*
 * Exercises the Facebook sign-in helpers and the game packets built from their results. It covers
 * URL builders that percent-encode every value, the padding and refusal of Graph ids, and cutting
 * UTF-8 text. It also covers a Graph session, the login dialog's callbacks, and the byte layouts
 * of the friend-upload and player-message packets. FakeGraph takes the HTTP side: the session
 * under test calls Get, which records each URL and answers from a path table, so a test checks
 * both what was asked and what came back. UserInfo builds the user block that both packet builders
 * take their sender fields from.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "net/Packet.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"
#include "platform/FacebookDialog.h"
#include "platform/FacebookGraph.h"
#include "platform/GameInterface.h"
#include "unit/app/GameLogicFixture.h"

using namespace testing_support;

namespace {

// Answers Graph requests from a table of paths and records every address asked for.
class FakeGraph : public Facebook::HttpRequester {
 public:
  // Cuts the path out of the URL. For base + "/me?access_token=t", substr starts at base.size()
  // and stops before the '?', giving "/me". With no '?', find returns npos and substr takes the
  // rest. The URL is recorded before the lookup, so a request that gets no answer is still
  // counted. An unknown path throws InvalidArgument, which reaches the session's caller.
  std::string Get(const std::string& url) override {
    urls.push_back(url);
    const std::string path = url.substr(base.size(), url.find('?') - base.size());
    auto it = answers.find(path);
    if (it == answers.end()) throw Facebook::InvalidArgument("http");
    return it->second;
  }
  // Prefix every answered URL must start with; the session is given this same string, so Get can
  // cut the path at its length.
  std::string base = "http://127.0.0.1:9/graph";
  // Keyed by path without the query string, so the token in the query never affects which answer
  // is chosen.
  std::map<std::string, std::string> answers;
  // Every URL passed to Get, in call order; tests count it to prove which requests were made and
  // that a refused id made none.
  std::vector<std::string> urls;
};

// Each builder must percent-encode reserved characters (space, &, /, :, ?, =, +) inside every
// value, not only in some. AuthenticationUrl appends fixed type, display and scope parameters
// after the two values it is given.
TEST(SocialUrlTest, BuildersEncodeEveryValue) {
  EXPECT_EQ(Facebook::AuthenticationUrl("http://127.0.0.1:9/dialog/oauth", "app 1&x",
                                        "http://127.0.0.1:9/web_content/facebook_login.htm"),
            "http://127.0.0.1:9/dialog/oauth?client_id=app%201%26x"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fweb_content%2Ffacebook_login.htm"
            "&type=user_agent&display=popup&scope=user_friends");
  EXPECT_EQ(Facebook::LogoutUrl("https://example.com/logout.php", "http://h/a?b=c&d", "tok/+="),
            "https://example.com/logout.php?next=http%3A%2F%2Fh%2Fa%3Fb%3Dc%26d&access_token=tok%2F%2B%3D");
  // Parameters in key order, keys and values encoded.
  EXPECT_EQ(Facebook::BuildRequestUrl("http://g", "/me", {{"offset", "0"}, {"access_token", "a&b"}, {"k y", "v"}}),
            "http://g/me?access_token=a%26b&k%20y=v&offset=0");
  // An empty parameter map adds no '?' at all.
  EXPECT_EQ(Facebook::BuildRequestUrl("http://g", "/me", {}), "http://g/me");
}

// Ids of 1 to 19 digits are padded with leading zeros to 20 characters, and 20 to 29 digits pass
// unchanged. Thirty digits, an empty id, or any non-digit give "". IsGraphId is checked to agree
// with the padding in every case, true exactly when the padded form is not empty.
TEST(SocialIdTest, PaddingAndRefusal) {
  struct Case {
    std::string id, padded;
  } cases[] = {{"123456789012345", "00000123456789012345"},
               {"1", "00000000000000000001"},
               {std::string(20, '7'), std::string(20, '7')},
               {std::string(29, '9'), std::string(29, '9')},
               {std::string(30, '9'), ""},
               {"", ""},
               {"12a4", ""},
               {"../1", ""},
               {"-15", ""},
               {"1 2", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(Facebook::PadSocialId(c.id), c.padded) << c.id;
    EXPECT_EQ(Facebook::IsGraphId(c.id), !c.padded.empty()) << c.id;
  }
}

// CutUtf8 keeps at most the given number of bytes without splitting a multi-byte character. 46 'a'
// plus one 3-byte character is 49 bytes and stays whole. 47 plus 3 is 50, so the character goes
// and 47 bytes remain. Twenty 3-byte characters cut to 49 keep 16 whole ones, which is 48 bytes.
TEST(SocialNameTest, CutAtACharacterBoundaryBelowFiftyBytes) {
  const std::string thai = "ก";  // 3 bytes
  std::string exactly49 = std::string(46, 'a') + thai;
  EXPECT_EQ(CutUtf8(exactly49, 49), exactly49);
  std::string fifty = std::string(47, 'a') + thai;  // 50 bytes: the last character goes whole
  EXPECT_EQ(CutUtf8(fifty, 49), std::string(47, 'a'));
  std::string all_thai;
  for (int i = 0; i < 20; ++i) all_thai += thai;  // 60 bytes
  EXPECT_EQ(CutUtf8(all_thai, 49).size(), 48u);
}

// Two requests are expected, each with the token as a query parameter, the second also with offset
// 0 in key order. A field the answer lacks reads as "". A friend whose id is not all digits is
// still listed, giving 2 entries. No captured log line may contain the token.
TEST(GraphSessionTest, TheIdentityAndFriendsAndTheTokenNeverLogged) {
  const std::string token = "SECRET-TOKEN-123";
  FakeGraph graph;
  graph.answers["/me"] = "{\"id\":\"123456789012345\",\"name\":\"สมชาย\",\"email\":\"a@b\"}";
  graph.answers["/123456789012345/friends"] = "{\"data\":[{\"id\":\"11\",\"name\":\"A\"},{\"id\":\"x\",\"name\":\"B\"}]}";
  LogCapture log;
  Facebook::Session session(token, &graph, graph.base);
  const Facebook::User me = session.getCurrentUser();
  EXPECT_EQ(me.Get("id"), "123456789012345");
  EXPECT_EQ(me.Get("name"), "สมชาย");
  EXPECT_EQ(me.Get("birthday"), "");
  const auto friends = session.LoadFriends(me.Get("id"), 0);
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].id, "11");
  ASSERT_EQ(graph.urls.size(), 2u);
  EXPECT_EQ(graph.urls[0], graph.base + "/me?access_token=" + token);
  EXPECT_EQ(graph.urls[1], graph.base + "/123456789012345/friends?access_token=" + token + "&offset=0");
  EXPECT_TRUE(log.Has("Info: Initializing Session"));
  for (const auto& line : log.lines) EXPECT_EQ(line.find(token), std::string::npos) << line;
  // An id that is not a Graph id never becomes a path.
  EXPECT_THROW(session.LoadFriends("../me", 0), Facebook::InvalidArgument);
  // The refused id threw before any request: the URL count stays at two.
  EXPECT_EQ(graph.urls.size(), 2u);
}

// An empty token is refused at construction with UnexpectedException. A Graph error object becomes
// FacebookException carrying its type and its message as what(). A body that is not JSON, and a
// path the fake does not answer, both come out as InvalidArgument.
TEST(GraphSessionTest, ErrorsAreReportedAsTheirKinds) {
  FakeGraph graph;
  EXPECT_THROW(Facebook::Session("", &graph, graph.base), Facebook::UnexpectedException);
  Facebook::Session session("t", &graph, graph.base);
  graph.answers["/me"] = "{\"error\":{\"type\":\"OAuthException\",\"message\":\"bad token\"}}";
  try {
    session.getCurrentUser();
    FAIL() << "no exception";
  } catch (const Facebook::FacebookException& e) {
    EXPECT_EQ(e.Type(), "OAuthException");
    EXPECT_STREQ(e.what(), "bad token");
  }
  graph.answers["/me"] = "<html>not json</html>";
  EXPECT_THROW(session.getCurrentUser(), Facebook::InvalidArgument);
  graph.answers.erase("/me");
  EXPECT_THROW(session.getCurrentUser(), Facebook::InvalidArgument);
}

// SetUuid, given the dialog and a token, marks the dialog finished with the token kept. SetClose
// finishes it without one, as for a cancelled login. The middle argument is null in both calls.
TEST(FacebookDialogTest, SetUuidKeepsTheTokenAndSetCloseOnlyCloses) {
  FacebookDialog login("Facebook Login");
  FacebookDialog::SetUuid(&login, nullptr, "T0K");
  EXPECT_TRUE(login.Finished());
  EXPECT_TRUE(login.TokenReceived());
  EXPECT_EQ(login.Token(), "T0K");
  FacebookDialog cancel("Facebook Login");
  FacebookDialog::SetClose(&cancel, nullptr, "");
  EXPECT_TRUE(cancel.Finished());
  EXPECT_FALSE(cancel.TokenReceived());
}

// Copies an account id, a nickname and a 32-bit number to their offsets in a zeroed block. Every
// other byte stays zero, so each string ends inside its field.
std::vector<uint8_t> UserInfo() {
  std::vector<uint8_t> u(kUserInfoSize, 0);
  std::memcpy(u.data() + kUserAccountId, "fb00000123", 10);
  std::memcpy(u.data() + kUserNickname, "Nick", 4);
  const int32_t number = 4242;
  std::memcpy(u.data() + kUserNumber, &number, 4);
  return u;
}

// Of five friends, only the 15-digit id and "7" are kept; the empty, 30-digit and non-digit ids
// are refused as PadSocialId refuses them. The payload is a 30-byte account id, the user number at
// 30, the count at 34, then 30-byte padded ids from 38. The two kept ids therefore sit at 38 and
// 68, and the length is 30 + 4 + 4 + 2 * 30 = 98.
TEST(FriendUploadTest, ExactBytesAndRefusedIds) {
  const auto user = UserInfo();
  int count = -1;
  Packet p = BuildFriendUpload(user.data(),
                               {{"123456789012345", "a"}, {"", "b"}, {std::string(30, '1'), "c"}, {"9x", "d"}, {"7", "e"}},
                               &count);
  EXPECT_EQ(p.id, VX_PROTOCOL_SOCIAL_FRIENDS);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(p.PayloadLength(), 30u + 4 + 4 + 2 * 30);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.payload)), "fb00000123");
  int32_t v = 0;
  std::memcpy(&v, p.payload + 30, 4);
  EXPECT_EQ(v, 4242);
  std::memcpy(&v, p.payload + 34, 4);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.payload + 38)), "00000123456789012345");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.payload + 68)), "00000000000000000007");
  // An empty list still builds a packet and reports a count of zero, overwriting the earlier 2.
  BuildFriendUpload(user.data(), {}, &count);
  EXPECT_EQ(count, 0);
}

// More friends than the packet holds: the count names exactly the ids carried.
TEST(FriendUploadTest, TheCountCapsAtTheIdsThatFit) {
  const auto user = UserInfo();
  std::vector<SocialFriend> many;
  for (int i = 1; i <= 1100; ++i) many.push_back({std::to_string(i), "f"});
  int count = -1;
  Packet p = BuildFriendUpload(user.data(), many, &count);
  // Each id takes 30 bytes after the 38-byte head, so the number that fit is the payload limit
  // less 38, divided by 30 and rounded down. The test relies on 1100 friends being more than that.
  const size_t fit = (kPacketMaxPayload - 38) / 30;
  EXPECT_EQ(count, static_cast<int>(fit));
  int32_t announced = 0;
  std::memcpy(&announced, p.payload + 34, 4);
  // The count written into the payload must equal the reported count, so a reader of the packet
  // never reads past the ids carried.
  EXPECT_EQ(announced, count);
  EXPECT_EQ(p.PayloadLength(), 38u + static_cast<size_t>(count) * 30);
}

// Payload: sender account id (30 bytes), user number (4), nickname (50) at 34, target id (30) at
// 84, a 4-byte field at 114, then a 1024-byte text field at 118.
TEST(PlayerMessageTest, ExactLayout) {
  const auto user = UserInfo();
  Packet p = BuildPlayerMessage(user.data(), "NV0000000042", "hello");
  EXPECT_EQ(p.id, VX_PROTOCOL_MAIL_SEND);
  ASSERT_EQ(p.PayloadLength(), 30u + 4 + 50 + 30 + 4 + 1024);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.payload + 34)), "Nick");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.payload + 84)), "NV0000000042");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.payload + 118)), "hello");
}

// A text longer than its field ends inside it, between characters.
TEST(PlayerMessageTest, ALongTextEndsInsideItsFieldBetweenCharacters) {
  const auto user = UserInfo();
  std::string thai;
  while (thai.size() < 1100) thai += "\xe0\xb8\x81";  // 3-byte characters
  Packet p = BuildPlayerMessage(user.data(), "NV0000000042", thai);
  const char* field = reinterpret_cast<const char*>(p.payload + 118);
  // strnlen stops at 1024, so a field with no terminator cannot run into bytes past it.
  const size_t n = strnlen(field, 1024);
  // The text field keeps its last byte for the terminator, leaving 1023 bytes, and the cut must
  // fall between 3-byte characters. 1023 % 3 is 0, so exactly 341 whole characters, 1023 bytes,
  // are kept.
  EXPECT_EQ(n, 1023u - 1023u % 3);
  EXPECT_EQ(std::string(field, n), thai.substr(0, n));
}

}  // namespace
