#pragma once
// The colours the scenes and their rows draw texts in (RGBA 0..1), one definition each.
// Light texts read on any art over the fonts' dark halo; see docs/scenes.md, Legibility.

// Names, amounts and titles.
inline constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Chips, prizes and what the player is to notice.
inline constexpr float kGold[4] = {1.0f, 0.85f, 0.3f, 1.0f};
// The same, a shade lighter: the tournament cards, details and table popup.
inline constexpr float kGoldSoft[4] = {1.0f, 0.86f, 0.35f, 1.0f};
// Labels and secondary lines.
inline constexpr float kDim[4] = {0.8f, 0.85f, 0.95f, 1.0f};
// Mission rewards and the room list's figures.
inline constexpr float kAmber[4] = {1.0f, 0.86f, 0.2f, 1.0f};
// The shop rows' details and prices beside them.
inline constexpr float kMuted[4] = {0.80f, 0.84f, 0.92f, 1.0f};
