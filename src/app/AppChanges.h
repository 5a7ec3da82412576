#pragma once
// Notices of changes the game logic and the scenes make that other parts show at once:
// a like the server took for a player, a new login's account, the table look settings.
// Whoever shows such a thing (the table, the mini-game) subscribes; whoever makes the
// change posts it, knowing nothing of the subscribers.
//
// Threads: main thread only. A notice is delivered synchronously, in subscription order,
// to the listeners subscribed when it is posted; a listener may unsubscribe (itself or
// another) while a notice is delivered, and one that is gone is not called.
#include <cstdint>

enum class AppChangeKind : uint8_t {
  kLikeGiven,  // the server took a like for the player `account_id`
  kLoggedIn,   // a login's account arrived
  kTableLook,  // the table look settings (layout, colour) changed
};

struct AppChange {
  AppChangeKind kind = AppChangeKind::kLoggedIn;
  const char* account_id = nullptr;  // kLikeGiven: the player's account id (up to 30 bytes)
};

class IAppChangeListener {
 public:
  virtual ~IAppChangeListener() = default;
  virtual void OnAppChange(const AppChange& change) = 0;
};

class AppChanges {
 public:
  // False when the listener was already subscribed (or is null).
  static bool Subscribe(IAppChangeListener* listener);
  static void Unsubscribe(IAppChangeListener* listener);
  static void Post(const AppChange& change);
  static int ListenerCount();
};
