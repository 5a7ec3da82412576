// The app's change notices: delivered to every subscriber, once, in order; a subscriber
// that goes while a notice is delivered (itself or another) is not called after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppChanges.h"

namespace {

std::vector<std::string> g_calls;

struct Listener : IAppChangeListener {
  explicit Listener(const char* n) : name(n) {}
  ~Listener() override { AppChanges::Unsubscribe(this); }
  void OnAppChange(const AppChange& change) override {
    g_calls.push_back(name + ":" + std::to_string(static_cast<int>(change.kind)) +
                      (change.account_id ? std::string(":") + change.account_id : ""));
    if (drop) AppChanges::Unsubscribe(drop);
  }
  std::string name;
  IAppChangeListener* drop = nullptr;  // unsubscribed when this one is told
};

class AppChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    base = AppChanges::ListenerCount();
  }
  int base = 0;
};

TEST_F(AppChangesTest, EverySubscriberHearsEachNoticeOnceInOrder) {
  Listener a("a"), b("b");
  EXPECT_TRUE(AppChanges::Subscribe(&a));
  EXPECT_TRUE(AppChanges::Subscribe(&b));
  EXPECT_FALSE(AppChanges::Subscribe(&a)) << "twice is once";
  EXPECT_FALSE(AppChanges::Subscribe(nullptr));
  AppChanges::Post({AppChangeKind::kLikeGiven, "bot3"});
  AppChanges::Post({AppChangeKind::kTableLook});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a:0:bot3", "b:0:bot3", "a:2", "b:2"}));
  AppChanges::Unsubscribe(&a);
  g_calls.clear();
  AppChanges::Post({AppChangeKind::kLoggedIn});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"b:1"}));
}

TEST_F(AppChangesTest, ASubscriberDroppedDuringDeliveryIsNotCalled) {
  Listener a("a"), b("b"), c("c");
  AppChanges::Subscribe(&a);
  AppChanges::Subscribe(&b);
  AppChanges::Subscribe(&c);
  a.drop = &b;  // b goes while a is told
  c.drop = &c;  // c drops itself
  AppChanges::Post({AppChangeKind::kLoggedIn});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a:1", "c:1"}));
  EXPECT_EQ(AppChanges::ListenerCount(), base + 1);
  // One subscribed during a delivery hears the next notice, not the current one.
  struct Adder : IAppChangeListener {
    void OnAppChange(const AppChange&) override {
      ++heard;
      AppChanges::Subscribe(late);
    }
    IAppChangeListener* late = nullptr;
    int heard = 0;
  } adder;
  Listener late("late");
  adder.late = &late;
  AppChanges::Subscribe(&adder);
  g_calls.clear();
  AppChanges::Post({AppChangeKind::kTableLook});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a:2"}));
  AppChanges::Post({AppChangeKind::kTableLook});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a:2", "a:2", "late:2"}));
  AppChanges::Unsubscribe(&adder);
}

TEST_F(AppChangesTest, AListenerThatGoesIsForgotten) {
  {
    Listener gone("gone");
    AppChanges::Subscribe(&gone);
    EXPECT_EQ(AppChanges::ListenerCount(), base + 1);
  }  // unsubscribes itself
  EXPECT_EQ(AppChanges::ListenerCount(), base);
  AppChanges::Post({AppChangeKind::kLoggedIn});
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
