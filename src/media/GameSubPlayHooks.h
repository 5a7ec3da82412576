#pragma once
#include "app/GameHooks.h"

// Installs the penalty-shoot mini-game as the game logic's sub-play layer: stepped every
// frame, drawn and given input by the lobby and the table, stopped when the player
// changes server. As the play hooks it puts the game back to its entry screen when a
// new login arrives.
class GameSubPlayHooks : public ILayerHooks, public IPlayHooks {
 public:
  // ILayerHooks
  int Initialize() override;
  void FrameStep() override;
  void Draw() override;
  int OnTouchDown(int button, int x, int y) override;
  int OnTouchUp(int button, int x, int y) override;
  int OnTouchMove(int button, int x, int y) override;
  int OnWheel(int delta, int x, int y) override;
  // The back key closes the open panel.
  int OnBackKey() override;
  void Stop() override;
  void Shutdown() override;

  // IPlayHooks
  void ResetMiniGame() override;
};
