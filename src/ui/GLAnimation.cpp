/*
 * Plays a list of timed keys on a texture. Start or Restart begins at the head key, and Advance
 * moves the current and next pair forward by the scaled elapsed time, firing each key's event,
 * then loops or stops at the tail. Draw interpolates between the pair, applies that state to the
 * texture and restores it afterwards. It then advances and asks FrameDemand for the next frame,
 * sooner or later depending on whether the picture changes.
 */
#include "ui/GLAnimation.h"

#include <GL/gl.h>

#include "framework/Clock.h"
#include "framework/FrameDemand.h"
#include "gfx/GLTexture.h"
#include "gfx/GLWindowScreen.h"

namespace {

// Signed difference of two key or animation times (they are unsigned counts).
inline int64_t TimeDiff(uint32_t a, uint32_t b) { return static_cast<int64_t>(a) - static_cast<int64_t>(b); }

inline float Lerp(float a, float b, float u) { return a + u * (b - a); }

}  // namespace

GLAnimation::~GLAnimation() { ClearKeys(); }

// Resets the current and next key pointers, which would otherwise point into deleted nodes, and
// drops the texture.
void GLAnimation::ClearKeys() {
  while (auto* key = static_cast<AnimationKey*>(m_keys.RemoveHead())) delete key;
  m_current = m_next = nullptr;
  m_texture = nullptr;
}

void GLAnimation::AddKey(AnimationKey* key) {
  if (key) m_keys.AddTail(key);
}

uint32_t GLAnimation::AnimationTime() const {
  // Unsigned subtraction keeps the elapsed count right across a tick wrap; m_time_scale then
  // stretches it, so 400 ms at scale 2.0 gives time 800.
  const uint32_t elapsed = GetTickMs() - m_start_time;
  return static_cast<uint32_t>(m_time_scale * static_cast<double>(elapsed));
}

float GLAnimation::Progress(uint32_t t) const {
  const AnimationKey* c = CurrentKey();
  const AnimationKey* n = NextKey();
  if (!c || !n) return 1.0f;
  const int64_t span = TimeDiff(n->time, c->time);
  // Two keys at the same time: the next key's state at once.
  if (span <= 0) return 1.0f;
  // Example: keys at 100 and 300 and t = 200 give u = 0.5; times outside the span are clamped to 0
  // or 1.
  const double u = static_cast<double>(TimeDiff(t, c->time)) / static_cast<double>(span);
  return static_cast<float>(u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u));
}

int GLAnimation::FrameFor(const AnimationKey& key) const {
  if (key.frame == -1) return -1;
  // Example: frame 5 with offset 2 on a 6-frame sheet gives 7, which is drawn as 5.
  int frame = key.frame + m_frame_offset;
  // Sheets differ in frame count: a frame past the end shows the last one.
  const int count = m_texture ? m_texture->FrameCount() : 0;
  if (count > 0 && frame >= count) frame = count - 1;
  if (frame < 0) frame = 0;
  return frame;
}

void GLAnimation::FireEvent(const AnimationKey& key) {
  if (key.event == -1) return;
  // The first callback is used only when the key asks for it and a context is set; otherwise the
  // second one, if set, gets the event.
  if (key.event_kind && m_event_a && m_event_context) m_event_a(m_event_context, key.event);
  else if (m_event_b) m_event_b(m_event_context, key.event);
}

void GLAnimation::Start() {
  if (m_keys.GetCount() < 2) return;
  m_loop_counter = 0;
  Restart();
}

void GLAnimation::Restart() {
  if (m_keys.GetCount() < 2) return;
  m_start_time = GetTickMs();
  m_playing = 1;
  // The generation lets Advance notice a Restart made from inside a key's event.
  ++m_generation;
  m_current = m_keys.HeadNode();
  m_next = m_current->m_next;
  FireEvent(*static_cast<AnimationKey*>(m_current->m_value));
}

void GLAnimation::Stop(int silent) {
  if (!m_playing) return;
  OnStop();
  m_playing = 0;
  // A silent stop, or one without an end context, skips the end callbacks; OnStop runs in every
  // case.
  if (silent || !m_end_context) return;
  if (m_end_a) m_end_a(m_end_context);
  else if (m_end_b) m_end_b(m_end_context, this);
}

void GLAnimation::Advance() {
  if (!m_playing) return;
  const uint32_t t = AnimationTime();
  // At time 0 nothing is advanced; Restart has already fired the head key's event.
  if (t == 0) return;
  const uint32_t generation = m_generation;
  while (m_next && TimeDiff(t, static_cast<AnimationKey*>(m_next->m_value)->time) >= 0) {
    m_current = m_next;
    m_next = m_current->m_next;
    FireEvent(*static_cast<AnimationKey*>(m_current->m_value));
    // A callback may have stopped or restarted the play.
    if (!m_playing || m_generation != generation) return;
  }
  if (m_next) return;
  // The tail key was reached: an m_loop_count of -1 loops forever; otherwise a count of 3, for
  // example, plays three times, and then Stop(0) calls the end callbacks.
  ++m_loop_counter;
  if (m_loop_count == -1 || m_loop_counter < m_loop_count) Restart();
  else Stop(0);
}

AnimationKey GLAnimation::StateAt(uint32_t t) const {
  const AnimationKey* c = CurrentKey();
  if (!c) return AnimationKey();
  const AnimationKey* n = NextKey();
  if (!n) n = c;
  const float u = Progress(t);
  AnimationKey s = *c;
  s.x = Lerp(c->x, n->x, u);
  s.y = Lerp(c->y, n->y, u);
  s.scale_x = Lerp(c->scale_x, n->scale_x, u);
  s.scale_y = Lerp(c->scale_y, n->scale_y, u);
  s.rotation = Lerp(c->rotation, n->rotation, u);
  s.alpha = Lerp(c->alpha, n->alpha, u);
  return s;
}

void GLAnimation::Draw() {
  if (!m_playing) return;
  const AnimationKey* c = CurrentKey();
  const AnimationKey* n = NextKey();
  if (!n) n = c;
  if (c && c->visible && m_texture) {
    const AnimationKey s = StateAt(AnimationTime());
    if (s.alpha > 0.0f) {
      const float saved_sx = m_texture->m_scale_x, saved_sy = m_texture->m_scale_y;
      float x = s.x, y = s.y;
      // Example: a 64-pixel frame at key scale 0.5 shifts x by (64 - 32) / 2 = 16, so the shrunk
      // picture stays centred on the unscaled one.
      if (n->keep_centred && !n->draw_centred) {
        const float w = static_cast<float>(static_cast<int>(m_texture->FrameWidth() * saved_sx));
        const float h = static_cast<float>(static_cast<int>(m_texture->FrameHeight() * saved_sy));
        x += (w - s.scale_x * w) / 2.0f;
        y += (h - s.scale_y * h) / 2.0f;
      }
      m_texture->SetScale(s.scale_x, s.scale_y);
      m_texture->m_rotation = s.rotation;
      m_texture->m_pivot = c->pivot;
      m_texture->SetColor(1.0f, 1.0f, 1.0f, s.alpha);
      m_texture->m_flip_x = c->flip_x;
      const GLScreen* screen = GLWindowScreen::Instance();
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glTranslatef(m_offset_x * screen->m_scale_x, -m_offset_y * screen->m_scale_y, 0.0f);
      m_texture->Draw(FrameFor(*c), x, y, n->draw_centred);
      glPopMatrix();
      m_texture->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      m_texture->m_rotation = 0.0f;
      m_texture->m_pivot = 0;
      m_texture->m_flip_x = 0;
      m_texture->m_scale_x = saved_sx;
      m_texture->m_scale_y = saved_sy;
      m_texture->OnTransformChanged();
    }
  }
  Advance();
  AskNextFrame();
}

void GLAnimation::AskNextFrame() {
  // Ended in this draw: the frame that no longer shows it is due.
  if (!m_playing) {
    FrameDemand::Animating();
    return;
  }
  const AnimationKey* c = CurrentKey();
  const AnimationKey* n = NextKey();
  const auto ask = [this](uint32_t ms) {
    if (m_frame_period_ms > 0) FrameDemand::AmbientIn(ms);
    else FrameDemand::ChangeIn(ms);
  };
  // Without a key pair, or with a stopped clock, there is no key to wait for, so the frame period
  // alone decides.
  if (!c || !n || m_time_scale <= 0.0) {
    ask(m_frame_period_ms);
    return;
  }
  // Between two keys that draw the same (or nothing), the picture holds until the next
  // key; otherwise it moves at every frame (or at the animation's own frame period).
  const bool hidden = !c->visible || (c->alpha <= 0.0f && n->alpha <= 0.0f);
  const bool same = c->x == n->x && c->y == n->y && c->scale_x == n->scale_x && c->scale_y == n->scale_y &&
                    c->rotation == n->rotation && c->alpha == n->alpha;
  if (!hidden && !same) {
    ask(m_frame_period_ms);
    return;
  }
  const int64_t units = TimeDiff(n->time, AnimationTime());
  const double ms = units <= 0 ? 0.0 : static_cast<double>(units) / m_time_scale;
  // Example: a next key 600 units away at scale 2.0 gives 300 ms, asked as 301; waits are capped
  // at one minute.
  ask(ms >= 60000.0 ? 60000u : static_cast<uint32_t>(ms) + 1u);
}
