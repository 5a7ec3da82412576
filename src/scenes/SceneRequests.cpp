#include "scenes/SceneRequests.h"

#include <cstdint>
#include <vector>

#include "app/GameLogic.h"
#include "framework/Log.h"

namespace {

std::vector<SceneRequests::Pending>& Table() {
  static std::vector<SceneRequests::Pending> table;
  return table;
}

uint32_t g_next_serial = 1;

// Takes request `serial` out of the table; false when it is not there.
bool Take(uint32_t serial, SceneRequests::Pending* out) {
  auto& t = Table();
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].serial != serial) continue;
    *out = std::move(t[i]);
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

}  // namespace

uint32_t SceneRequests::Add(Pending pending) {
  if (g_next_serial == 0) g_next_serial = 1;  // after a wrap: 0 means "no request"
  pending.serial = g_next_serial++;
  const uint32_t serial = pending.serial;
  Table().push_back(std::move(pending));
  return serial;
}

bool SceneRequests::IsPending(const GameScene* scene, int32_t kind) {
  for (const Pending& p : Table())
    if (p.scene == scene && p.kind == kind) return true;
  return false;
}

int SceneRequests::Count(const GameScene* scene) {
  int n = 0;
  for (const Pending& p : Table()) n += p.scene == scene;
  return n;
}

void SceneRequests::Cancel(const GameScene* scene) {
  std::erase_if(Table(), [scene](const Pending& p) { return p.scene == scene; });
}

void SceneRequests::CancelOnHide(const GameScene* scene) {
  std::erase_if(Table(), [scene](const Pending& p) { return p.scene == scene && !p.survives_hide; });
}

void SceneRequests::Forget(uint32_t serial) {
  Pending unused;
  Take(serial, &unused);
}

void SceneRequests::Expire(const GameScene* scene, uint32_t now) {
  // Collected first: a handler may send again or cancel, which changes the table.
  std::vector<uint32_t> expired;
  // Signed: a request sent after `now` was read (an opening request sent from the same
  // frame's update) is younger than `now`, not 49 days old.
  for (const Pending& p : Table())
    if (p.scene == scene && static_cast<int32_t>(now - p.sent) > static_cast<int32_t>(p.timeout_ms))
      expired.push_back(p.serial);
  for (uint32_t serial : expired) {
    Pending p;
    if (!Take(serial, &p)) continue;
    Log(LOG_WARNING, "[WARNING]: SceneRequests::Expire| request %d got no answer within %u ms", p.kind, p.timeout_ms);
    if (p.on_timeout) p.on_timeout();
  }
}

int SceneRequests::Deliver(uint32_t serial, Packet* reply) {
  GameLogic* logic = GameLogic::InstanceIfAny();
  Pending p;
  if (!Take(serial, &p)) {
    // Nobody waits any more: as if the reply had come unasked.
    return reply && logic ? logic->ProcessPacket(reply) : 1;
  }
  if (!reply) {
    if (p.on_timeout) p.on_timeout();
    return 1;
  }
  if (p.central) {
    const int result = logic ? logic->ProcessPacket(reply) : 1;
    reply->read_pos = 0;
    if (p.on_reply) p.on_reply(*reply);
    return result;
  }
  const int result = logic ? logic->ApplyToModel(reply) : 1;
  reply->read_pos = 0;
  if (p.on_reply) p.on_reply(*reply);
  return result;
}

int SceneRequests::SessionCallback(void* user_data, Packet* reply) {
  return Deliver(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user_data)), reply);
}
