/*
 * Runs a fixed pool of particles drawn as textured quads. Start arms the pool and records the
 * start time. Each Draw calls Prepare, which refills dead slots at the spawn interval until the
 * lifetime ends, has Emit write six vertices per live particle into the vertex, texcoord and
 * colour arrays, and then moves and ages each particle. The filled arrays are drawn in one
 * GL_TRIANGLES call, translated to the given point. The emitter turns itself inactive on the first
 * frame that finds nothing alive.
 */
#include "ui/ParticleEmitter.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "framework/Clock.h"
#include "framework/FrameDemand.h"
#include "framework/StringUtil.h"
#include "gfx/GLTexture.h"
#include "gfx/GLWindowScreen.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Texture coordinates (u0, v0, u1, v1) of the texture's current frame.
void FrameCoords(const GLTexture* t, float uv[4]) {
  uv[0] = 0.0f, uv[1] = 0.0f, uv[2] = 1.0f, uv[3] = 1.0f;
  if (!t || t->m_texture_width <= 0.0f || t->m_texture_height <= 0.0f) return;
  // Counts of 0 or less are read as 1, so the division and modulo below never divide by zero.
  const int columns = static_cast<int>(t->m_columns) > 0 ? static_cast<int>(t->m_columns) : 1;
  const int rows = static_cast<int>(t->m_rows) > 0 ? static_cast<int>(t->m_rows) : 1;
  const int frame = t->m_current_frame;
  // Frames run down the columns when m_column_major is set and along the rows otherwise. With 4
  // columns and 3 rows, frame 5 is column 1, row 1 in row order, and column 1, row 2 in column
  // order.
  const int column = t->m_column_major ? frame / rows : frame % columns;
  const int row = t->m_column_major ? frame % rows : frame / columns;
  const float du = t->m_frame_width / t->m_texture_width;
  const float dv = t->m_frame_height / t->m_texture_height;
  // The source offset places the sheet inside a larger texture; each column or row adds one
  // frame-size step in u or v.
  uv[0] = t->m_source_x / t->m_texture_width + du * column;
  uv[1] = t->m_source_y / t->m_texture_height + dv * row;
  uv[2] = uv[0] + du;
  uv[3] = uv[1] + dv;
}

}  // namespace

void ParticleEmitter::Init() {
  reserved0 = 0;
  origin_x = origin_y = 0.0f;
  spawn_left = spawn_top = spawn_right = spawn_bottom = 0;
  // These defaults stay until the owner changes them; Start sets only the texture, the count, the
  // sizes and the lifetime.
  velocity_spread = 100;
  size_min = size_max = 0;
  decay_min = 30;
  decay_max = 60;
  count = 0;
  spawn_per_frame = 1;
  lifetime = 0;
  start_time = 0;
  spawn_interval = 10;
  last_spawn = 0;
  active = 0;
  reserved1 = 0;
  fade = 1;
  grow = 1;
  random_rotation = 0;
  speed_divisor = 0.1f;
  base_velocity_x = 100.0f;
  base_velocity_y = 50.0f;
  gravity_x = gravity_y = gravity_z = 0.0f;
  end_r = end_g = end_b = 1.0f;
  constant_alpha = 1.0f;
  texture = nullptr;
  std::memset(particles, 0, sizeof(particles));
  has_spawned = 0;
  spawned_last_frame = 0;
  vertex_count = 0;
}

void ParticleEmitter::Start(GLTexture* tex, int n, int smin, int smax, int lifetime_ms) {
  texture = tex;
  // The count is clamped to 0..kMaxParticles so the fixed arrays are never overrun.
  count = n < 0 ? 0 : (n > kMaxParticles ? kMaxParticles : n);
  size_min = smin;
  size_max = smax;
  lifetime = lifetime_ms;
  // Every slot starts dead, so the first Prepare spawns into them.
  std::memset(particles, 0, sizeof(particles));
  start_time = GetTickMs();
  last_spawn = 0;
  has_spawned = 0;
  spawned_last_frame = 0;
  active = 1;
}

int ParticleEmitter::LiveCount() const {
  int n = 0;
  for (const Particle& p : particles) n += p.alive ? 1 : 0;
  return n;
}

void ParticleEmitter::Spawn(Particle& p) {
  const int width = spawn_right - spawn_left;
  const int height = spawn_bottom - spawn_top;
  p.alive = 1;
  p.life = 1.0f;
  p.rotation = random_rotation ? static_cast<float>(RandomInt(0, 359)) : 0.0f;
  // decay_min and decay_max are in ten-thousandths of life per frame and come on top of kMinDecay.
  // Since life starts at 1 and loses at least kMinDecay per frame, no particle outlasts about 1 /
  // kMinDecay frames.
  p.decay = static_cast<float>(RandomInt(decay_min, decay_max - 1)) / 10000.0f + kMinDecay;
  if (p.decay < kMinDecay) p.decay = kMinDecay;
  p.size = static_cast<float>(RandomInt(size_min, size_max - 1));
  // Positions are relative to the emitter's centre: a random point within the spawn rectangle's
  // width and height, centred on 0.
  p.x = static_cast<float>(RandomInt(0, width) - width / 2);
  p.y = static_cast<float>(RandomInt(0, height) - height / 2);
  p.z = 0.0f;
  // Each velocity is a random spread value less 10, added to the base velocity; z has no base.
  p.vx = static_cast<float>(RandomInt(1, velocity_spread - 1) - 10) + base_velocity_x;
  p.vy = static_cast<float>(RandomInt(1, velocity_spread - 1) - 10) + base_velocity_y;
  p.vz = static_cast<float>(RandomInt(0, velocity_spread - 1) - 10);
}

void ParticleEmitter::Emit(const Particle& p, float sx, float sy, const float uv[4], float tint_alpha) {
  // With grow on, the quad scales from 0 at birth to full size as life runs down to 0. Otherwise
  // it keeps the texture's x scale, or 1 without a texture.
  const float scale = grow ? 1.0f - p.life : (texture ? texture->m_scale_x : 1.0f);
  const float hx = p.size * sx * scale / 2.0f;
  const float hy = p.size * sy * scale / 2.0f;
  // The quad turns by its rotation in degrees times its remaining life, so it unwinds toward 0 as
  // the particle ages.
  const float angle = p.rotation * p.life * kPi / 180.0f;
  const float c = std::cos(angle), s = std::sin(angle);
  const float cx = p.x * sx, cy = p.y * sy;
  // Corners bottom-left, bottom-right, top-right, top-left (y up) and their texture
  // coordinates (image row 0 is v0, the top).
  const float corner[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  const float tex[4][2] = {{uv[0], uv[3]}, {uv[2], uv[3]}, {uv[2], uv[1]}, {uv[0], uv[1]}};
  static constexpr int kOrder[kVerticesPerParticle] = {0, 1, 2, 0, 2, 3};
  // The colour moves from white at full life toward end_r/g/b as life reaches 0; for example,
  // end_r 0.2 at life 0.5 gives (1 - 0.2) * 0.5 + 0.2 = 0.6.
  const float r = (1.0f - end_r) * p.life + end_r;
  const float g = (1.0f - end_g) * p.life + end_g;
  const float b = (1.0f - end_b) * p.life + end_b;
  // Alpha follows life when fade is set and is constant_alpha otherwise; either way it is scaled
  // by the screen's tint alpha.
  const float a = (fade ? p.life : constant_alpha) * tint_alpha;
  // Each particle takes kVerticesPerParticle consecutive slots in all three arrays, starting at
  // vertex_count.
  float* v = &vertices[vertex_count * 2];
  float* t = &texcoords[vertex_count * 2];
  float* col = &colours[vertex_count * 4];
  for (int i = 0; i < kVerticesPerParticle; ++i) {
    const int k = kOrder[i];
    v[i * 2] = cx + corner[k][0] * c - corner[k][1] * s;
    v[i * 2 + 1] = cy + corner[k][0] * s + corner[k][1] * c;
    t[i * 2] = tex[k][0];
    t[i * 2 + 1] = tex[k][1];
    col[i * 4] = r, col[i * 4 + 1] = g, col[i * 4 + 2] = b, col[i * 4 + 3] = a;
  }
  vertex_count += kVerticesPerParticle;
}

void ParticleEmitter::Prepare(uint32_t now, float sx, float sy, float tint_alpha) {
  if (!active) return;
  // Unsigned subtraction keeps the elapsed time correct across a wrap of the tick counter.
  const bool spawning_over = lifetime > 0 && now - start_time > static_cast<uint32_t>(lifetime);
  // The first spawn happens at once; later ones wait until spawn_interval ms after the last frame
  // that spawned.
  const bool interval_passed = !has_spawned || now - last_spawn >= static_cast<uint32_t>(spawn_interval);
  float uv[4];
  FrameCoords(texture, uv);

  int spawned = 0;
  vertex_count = 0;
  if (count > kMaxParticles) count = kMaxParticles;
  for (int i = 0; i < count; ++i) {
    Particle& p = particles[i];
    // A dead slot is refilled only while the lifetime lasts (0 means no end) and the interval has
    // passed, and at most spawn_per_frame + 1 slots per frame.
    if (!p.alive && !spawning_over && interval_passed && spawned < spawn_per_frame + 1) {
      Spawn(p);
      ++spawned;
    }
    if (!p.alive) continue;
    // The quad is emitted before the move, so a particle is drawn where it stood at the start of
    // this frame.
    Emit(p, sx, sy, uv, tint_alpha);
    // speed_divisor scales every velocity: the default 0.1 divides each one by 50 per frame.
    p.x += p.vx / (speed_divisor * 500.0f);
    p.y += p.vy / (speed_divisor * 500.0f);
    p.z += p.vz / (speed_divisor * 500.0f);
    p.vx += gravity_x;
    p.vy += gravity_y;
    p.vz += gravity_z;
    p.life -= p.decay;
    // A particle dies only once its life drops below 0, which frees its slot for a later spawn.
    if (p.life < 0.0f) p.alive = 0;
  }
  spawned_last_frame = spawned;
  if (spawned > 0) {
    last_spawn = now;
    has_spawned = 1;
  }
  // Nothing alive was drawn: the effect is over.
  if (vertex_count == 0) active = 0;
}

void ParticleEmitter::Draw(float x, float y) {
  if (!active) return;
  // Live particles move at every frame (the frame after the last one clears them).
  FrameDemand::Animating();
  const GLScreen* screen = GLWindowScreen::Instance();
  // Scale and tint come from the window screen, so particle sizes follow the screen's scale.
  Prepare(GetTickMs(), screen->m_scale_x, screen->m_scale_y, screen->m_tint[3]);
  if (vertex_count > 0) {
    const bool textured = texture && texture->HasTexture();
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (textured) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture->TextureId());
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glColorPointer(4, GL_FLOAT, 0, colours);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(screen->ToWindowX(x), screen->ToWindowY(y), 0.0f);
    glDrawArrays(GL_TRIANGLES, 0, vertex_count);
    glPopMatrix();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Texture mode, texturing, blending and the current colour are reset after the draw, so later
    // drawing starts from that state.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  }
}
