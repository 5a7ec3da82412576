/*
 * Builds a reward's flight as three keyframe animations that share one five-key path: two sparkles
 * that turn to 180 and -180 degrees, and the icon, which never turns. The first draw at or after
 * the start tick starts them, and Finished compares the elapsed time with kLifeMs.
 */
#include "media/RewardFlight.h"

namespace {

struct PathPoint {
  uint32_t time;
  float x, y, scale;
  bool turned;  // the rotation has been reached
  int visible;
};
// The centre of the screen, then the money row's side of it.
constexpr PathPoint kPath[5] = {
    {0, 640.0f, 360.0f, 0.1f, false, 1},
    {30, 640.0f, 360.0f, 1.5f, false, 1},
    {50, 640.0f, 360.0f, 1.5f, false, 1},
    {100, 1257.93f, 493.89f, 0.5f, true, 1},
    {110, 1257.93f, 493.89f, 0.1f, true, 0},
};
constexpr int kSparkle = 2, kSparkleTurned = 3;

// Signed difference, so a start tick still ahead gives a negative value, and the result stays
// right across the tick counter's wraparound.
int32_t Since(uint32_t now, uint32_t start) { return static_cast<int32_t>(now - start); }

}  // namespace

AnimationKey RewardFlight::Key(int index, int frame, float turn) {
  // The index is clamped to 0..4, so -1 gives the first key and 7 the last.
  const PathPoint& p = kPath[index < 0 ? 0 : index > 4 ? 4 : index];
  AnimationKey k;
  k.frame = frame;
  k.time = p.time;
  k.x = p.x;
  k.y = p.y;
  k.scale_x = k.scale_y = p.scale;
  // The first three keys hold rotation 0, so the turn happens between 50 and 100 units.
  k.rotation = p.turned ? turn : 0.0f;
  k.visible = p.visible;
  k.draw_centred = 1;
  return k;
}

RewardFlight::RewardFlight(GLTexture* strip, int icon_frame, uint32_t start) : m_start(start) {
  const struct {
    int frame;
    float turn;
  } parts[3] = {{kSparkle, 180.0f}, {kSparkleTurned, -180.0f}, {icon_frame, 0.0f}};
  for (int i = 0; i < 3; ++i) {
    GLAnimation& a = m_parts[i];
    a.SetTexture(strip);
    a.SetSpeed(kSpeed);
    for (int k = 0; k < 5; ++k) a.AddKey(new AnimationKey(Key(k, parts[i].frame, parts[i].turn)));
  }
}

bool RewardFlight::Finished(uint32_t now) const { return Since(now, m_start) >= static_cast<int32_t>(kLifeMs); }

void RewardFlight::Draw(uint32_t now) {
  if (Since(now, m_start) < 0) return;  // a later flight waits for its turn
  if (!m_started) {
    m_started = true;
    for (GLAnimation& a : m_parts) a.Start();
  }
  for (GLAnimation& a : m_parts) a.Draw();
}
