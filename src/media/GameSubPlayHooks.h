#pragma once
#include "app/AppChanges.h"
#include "app/GameHooks.h"

// Installs the penalty-shoot mini-game as the game logic's sub-play layer: stepped every
// frame, drawn and given input by the lobby and the table, stopped when the player
// changes server. It puts the game back to its entry screen when a new login arrives
// (it follows the app's change notices for as long as it exists).
class GameSubPlayHooks : public ILayerHooks, private IAppChangeListener {
 public:
  GameSubPlayHooks() { AppChanges::Subscribe(this); }
  ~GameSubPlayHooks() override { AppChanges::Unsubscribe(this); }
  GameSubPlayHooks(const GameSubPlayHooks&) = delete;
  GameSubPlayHooks& operator=(const GameSubPlayHooks&) = delete;

  // ILayerHooks
  int Initialize() override;
  void FrameStep() override;
  void Draw() override;
  uint32_t NextChangeInMs(uint32_t now) override;
  int OnTouchDown(int button, int x, int y) override;
  int OnTouchUp(int button, int x, int y) override;
  int OnTouchMove(int button, int x, int y) override;
  int OnWheel(int delta, int x, int y) override;
  // The back key closes the open panel.
  int OnBackKey() override;
  void Stop() override;
  void Shutdown() override;

 private:
  // A new login: the mini-game back to its first phase.
  void OnAppChange(const AppChange& change) override;
};
