// The table's animations, on the toolkit's keyframe animations. The events and moves
// change the table model first; an animation only shows a movement and, at most, hides
// the card it carries (by a future `anim_time`, or the dealing flag) until it ends. A
// card therefore never stays hidden for want of an animation: the hiding times run out
// by themselves, and Ani_Update ends a deal that no animation ends.
#include <cmath>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "framework/Clock.h"
#include "gfx/GLTexture.h"
#include "media/DXSoundManager.h"
#include "modes/ModeImages.h"
#include "modes/play/TableView.h"
#include "modes/play/TableViewAnimations.h"
#include "modes/play/TableViewArt.h"
#include "modes/play/VXAniCard.h"
#include "modes/play/VXAniMissionCard.h"
#include "modes/play/VXAniMissionCardFinal.h"
#include "modes/play/VXPlayerAttack.h"
#include "modes/play/VXStartAni.h"

using namespace play_art;

namespace {

// Key times are ticks, and an animation's speed scales them into milliseconds: Ani_Deal divides
// ticks by the speed, so tick 35 at kTableSpeed is about 583 ms, and the flight's 20 ticks at
// kCardSpeed are 250 ms.
constexpr double kCardSpeed = 0.08;
constexpr double kTableSpeed = 0.06;
// The flight of a drawn card: 20 ticks at 0.08, plus a frame's margin.
constexpr uint32_t kFlightMs = 260;
// Whatever happens to the deal's animations, dealt cards show by then.
constexpr uint32_t kDealGraceMs = 600;

// Compares through the signed difference, so the result stays right across the 32-bit tick wrap: t
// = 5 with now = 0xFFFFFFF0 gives 21, which is in the future. A deadline equal to now counts as
// reached.
bool InFuture(uint32_t t, uint32_t now) { return static_cast<int32_t>(t - now) > 0; }

// Each call returns a new key for one AddKey. Scale sets both axes, and `centred` becomes
// draw_centred.
AnimationKey* Key(uint32_t time, float x, float y, float scale = 1.0f, float alpha = 1.0f, int frame = 0,
                  int centred = 0) {
  auto* k = new AnimationKey();
  k->time = time;
  k->x = x;
  k->y = y;
  k->scale_x = k->scale_y = scale;
  k->alpha = alpha;
  k->frame = frame;
  k->draw_centred = centred;
  return k;
}

// Returns the same key, so it can wrap a Key(...) call inline.
AnimationKey* WithEvent(AnimationKey* k, int event, int kind) {
  k->event = event;
  k->event_kind = kind;
  return k;
}

// Both keyframe event routines play the sound of that index when effects are on.
void PlayEventSound(void* context, int event) {
  (void)context;
  // Plays nothing without a logic instance or with sound off. The range check drops the -1 that
  // pair_member passes for events without a sound, and any index past the slots.
  GameLogic* logic = GameLogic::InstanceIfAny();
  if (!logic || !GameSharedData::Instance()->m_sound_on) return;
  if (event < 0 || event >= DXSoundManager::kSlotCount) return;
  logic->Hooks().sound->PlayEffect(event);
}

// Returns the same pointer with its own type, so derived animations (VXStartAni, VXAniCard and the
// rest) keep their type for AddKey. The texture may be null when Art has no picture.
template <class A>
A* Prepare(A* a, TableView* mode, GLTexture* texture, double speed) {
  a->SetTexture(texture);
  a->SetSpeed(speed);
  a->m_event_a = PlayEventSound;
  a->m_event_b = PlayEventSound;
  a->m_event_context = mode;
  return a;
}

// A flash of a glow picture: appears and fades while it grows.
GLAnimation* Flash(TableView* mode, GLTexture* texture, float x, float y, uint32_t end, float from, float to) {
  // Two centred keys: scale `from` at full alpha to scale `to` at zero alpha by tick `end`. At
  // kTableSpeed, an end of 25 is about 417 ms.
  auto* a = Prepare(new GLAnimation(), mode, texture, kTableSpeed);
  a->AddKey(Key(0, x, y, from, 1.0f, 0, 1));
  a->AddKey(Key(end, x, y, to, 0.0f, 0, 1));
  return a;
}

// End routine of the deal's set. It clears deal_end along with the flag so Ani_Update's deadline
// check has nothing left to do. The coins start only if nothing is being stopped, because
// Ani_Stop_All and the destructor set `stopping` while their stops may run this routine.
void DealEnded(void* context) {
  auto* view = static_cast<TableView*>(context);
  view->dealing = 0;
  view->deal_end = 0;
  if (view->Anis() && !view->Anis()->stopping) view->Ani_Gold_Coins(true);
}

// Where a card flying to `seat` lands: the seat's face-down row (other seats).
TablePoint OtherHandStart(const TableView& v, int seat) {
  // The avatar anchor plus the layout's fan offset for the relative seat. A seat that Relative
  // rejects gets the avatar anchor alone.
  const TablePoint a = v.SeatAnchor(0, seat);
  const int rel = v.Relative(seat);
  if (rel < 0) return a;
  const TablePoint fan = v.Placement().seats[rel].fan;
  return {a.x + fan.x, a.y + fan.y};
}

// Stops every queued single and set with Stop(1), then purges both lists.
void StopAndPurge(TableView::Animations* a) {
  a->singles.m_animations.Walk([](GLAnimation* x) { x->Stop(1); });
  a->sets.m_sets.Walk([](GLAnimationSet* s) { s->Stop(1); });
  a->singles.Purge();
  a->sets.Purge();
}

}  // namespace

// The three kinds of particle emitters must be initialised before any Start.
TableView::Animations::Animations() {
  winner_stars.Init();
  action_stars.Init();
  for (ParticleEmitter& e : ranking_fx) e.Init();
}

// Setting `stopping` first makes the end routines that run during release (DealEnded, the mission
// and action steps) build nothing. Each drop nulls its pointer after Release.
TableView::Animations::~Animations() {
  // Silent: the mode may be going away; nothing runs but the members' own cleanup.
  stopping = 1;
  auto drop = [](GLAnimation*& a) {
    if (a) a->Release();
    a = nullptr;
  };
  auto drop_set = [](GLAnimationSet*& s) {
    if (s) s->Release();
    s = nullptr;
  };
  for (GLAnimation*& e : emoticon) drop(e);
  for (auto& pair : first)
    for (GLAnimationSet*& s : pair) drop_set(s);
  for (auto& pair : second)
    for (GLAnimationSet*& s : pair) drop_set(s);
  drop(sweat);
  for (GLAnimation*& w : own_warning) drop(w);
  drop(end_move);
  drop(turn_warning);
  for (GLAnimation*& g : gold_coin) drop(g);
}

// Any earlier set of animations is deleted first. The fixed animations built here are restarted by
// the Ani_* calls rather than rebuilt. The emoticon slots begin with no texture, and Ani_Emoticon
// fills one on each call.
void TableView::BuildAnimations() {
  delete m_anis;
  auto* a = new Animations();
  m_anis = a;
  for (GLAnimation*& e : a->emoticon) e = Prepare(new GLAnimation(), this, nullptr, 1.0);

  // The action pairs: a plate, and for some events a burst over it.
  auto pair_member = [&](int plate, int burst, int sound) {
    // The plate grows from 0.5 to 1 while fading in over 10 ticks, holds until 50 and fades out by
    // 60. The burst steps through 8 frames 5 ticks apart and fades at 40. The sound rides on the
    // plate's first key, and -1 plays none.
    auto* set = new GLAnimationSet();
    auto* p = Prepare(new GLAnimation(), this, Art(plate), kTableSpeed);
    p->AddKey(WithEvent(Key(0, 120, 50, 0.5f, 0.0f, 0, 1), sound, 0));
    p->AddKey(Key(10, 120, 50, 1.0f, 1.0f, 0, 1));
    p->AddKey(Key(50, 120, 50, 1.0f, 1.0f, 0, 1));
    p->AddKey(Key(60, 120, 50, 1.0f, 0.0f, 0, 1));
    set->Add(p);
    if (burst >= 0) {
      auto* b = Prepare(new GLAnimation(), this, Art(burst), kTableSpeed);
      for (int f = 0; f < 8; ++f) b->AddKey(Key(5 * f, 120, 50, 1.0f, 1.0f, f, 1));
      b->AddKey(Key(40, 120, 50, 1.0f, 0.0f, 7, 1));
      set->Add(b);
    }
    return set;
  };
  // Event 0 gets the kAction1 burst and sound 13, events 1 to 3 get kAction2 and sound 14, and
  // later events get the plate only. Both sets of a pair are built alike; Ani_Action picks one by
  // layout and seat.
  for (int e = 0; e < Animations::kFirstEvents; ++e) {
    const int burst = e == 0 ? kAction1 : (e <= 3 ? kAction2 : -1);
    const int sound = e == 0 ? 13 : (e <= 3 ? 14 : -1);
    for (GLAnimationSet*& s : a->first[e]) s = pair_member(kActionHit, burst, sound);
  }
  // Events 1 and 2 burst with kAction4, 3 to 5 with kAction5, and 6 with kAction3. Event 0 and any
  // later event show the plate only, and no second event has a sound.
  for (int e = 0; e < Animations::kSecondEvents; ++e) {
    const int burst = (e == 1 || e == 2) ? kAction4 : (e >= 3 && e <= 5) ? kAction5 : (e == 6 ? kAction3 : -1);
    for (GLAnimationSet*& s : a->second[e]) s = pair_member(kActionPenalty, burst, -1);
  }

  // Six frames 10 ticks apart at the origin. Ani_Card_Sweat moves it onto a card with SetOffset.
  a->sweat = Prepare(new GLAnimation(), this, Art(kSweat), kTableSpeed);
  for (int f = 0; f < 6; ++f) a->sweat->AddKey(Key(10 * f, 0, 0, 1.0f, 1.0f, f));

  const int warnings[2] = {kWarnSpecial, kWarnMission};
  // Same frame timing as the action bursts, at a fixed screen point.
  for (int k = 0; k < 2; ++k) {
    a->own_warning[k] = Prepare(new GLAnimation(), this, Art(warnings[k]), kTableSpeed);
    for (int f = 0; f < 8; ++f) a->own_warning[k]->AddKey(Key(5 * f, 640, 420, 1.0f, 1.0f, f, 1));
    a->own_warning[k]->AddKey(Key(40, 640, 420, 1.0f, 0.0f, 7, 1));
  }

  // 12 frames 5 ticks apart, frame 11 held to tick 60, played three times.
  a->end_move = Prepare(new GLAnimation(), this, Art(kAction6), kTableSpeed);
  const TablePoint sign = kTableScreen.waiting_sign;
  for (int f = 0; f < 12; ++f) a->end_move->AddKey(Key(5 * f, sign.x, sign.y, 1.0f, 1.0f, f));
  a->end_move->AddKey(Key(60, sign.x, sign.y, 1.0f, 1.0f, 11));
  a->end_move->SetLoopCount(3);

  // At speed 1.0 a tick is a millisecond, so the four frames change every 150 ms. A loop count of
  // -1 keeps it running until Ani_Turn_Warning(false).
  a->turn_warning = Prepare(new GLAnimation(), this, Art(kTurnWarn), 1.0);
  // A small ringing clock beside the own avatar's top right, clear of the timer ring.
  for (int f = 0; f < 4; ++f) a->turn_warning->AddKey(Key(150 * f, 0, 0, 0.5f, 1.0f, f, 1));
  a->turn_warning->AddKey(Key(600, 0, 0, 0.5f, 1.0f, 3, 1));
  a->turn_warning->SetLoopCount(-1);

  // One coin per layout (0 and 1), bobbing 15 units up and back over 100 ticks without end.
  // DealEnded starts them.
  for (int l = 0; l < 2; ++l) {
    const TablePoint coin = kTablePlacement[l].coin;
    GLAnimation* g = Prepare(new GLAnimation(), this, Art(kGoldCoin), kTableSpeed);
    g->AddKey(Key(0, coin.x, coin.y));
    g->AddKey(Key(50, coin.x, coin.y - 15));
    g->AddKey(Key(100, coin.x, coin.y));
    g->SetLoopCount(-1);
    a->gold_coin[l] = g;
  }
}

// ---------------------------------------------------------------- every frame

void TableView::Ani_Update() {
  // Every animation advances here; Update calls this each frame.
  const uint32_t now = GetTickMs();
  // A deal that no animation ends (none was built, or it was dropped) ends by itself.
  if (dealing && deal_end != 0 && !InFuture(deal_end, now)) {
    dealing = 0;
    deal_end = 0;
  }
  Animations* a = m_anis;
  if (!a) {
    // With no animations, a dealing flag that has no deadline would never clear, so it is dropped
    // at once.
    if (dealing && deal_end == 0) dealing = 0;
    return;
  }
  // The queued animations and sets advance first, then the fixed ones. Purging afterwards removes
  // whatever finished in this frame.
  a->singles.m_animations.Walk([](GLAnimation* x) { x->Advance(); });
  a->sets.m_sets.Walk([](GLAnimationSet* s) { s->Tick(); });
  for (GLAnimation* e : a->emoticon) e->Advance();
  for (auto& pair : a->first)
    for (GLAnimationSet* s : pair) s->Tick();
  for (auto& pair : a->second)
    for (GLAnimationSet* s : pair) s->Tick();
  for (GLAnimation* x : {a->sweat, a->own_warning[0], a->own_warning[1], a->end_move, a->turn_warning,
                         a->gold_coin[0], a->gold_coin[1]})
    x->Advance();
  a->singles.Purge();
  a->sets.Purge();
  // The ranking panel's two sparkles start when it opens.
  if (panel_state[2] == 1 && a->ranking_started_for != panel_time[2] && m_model.tournament.TournamentId() < 1) {
    a->ranking_started_for = panel_time[2];
    if (GLTexture* star = SharedImageByName("particle_star_w.png"))
      for (ParticleEmitter& e : a->ranking_fx) e.Start(star, 40, 8, 20, 1500);
  }
}

// The view's flags are cleared before the null check, so the deal and the winner banner stop even
// without animations. `stopping` blocks new builds from end routines only during the stops and is
// cleared afterwards, so later Ani_* calls work.
void TableView::Ani_Stop_All() {
  Animations* a = m_anis;
  dealing = 0;
  deal_end = 0;
  winner_active = 0;
  if (!a) return;
  a->stopping = 1;
  // Stopping runs each animation's end step (a hidden card shows); nothing new is built.
  StopAndPurge(a);
  for (GLAnimation* e : a->emoticon) e->Stop(1);
  for (auto& pair : a->first)
    for (GLAnimationSet* s : pair) s->Stop(1);
  for (auto& pair : a->second)
    for (GLAnimationSet* s : pair) s->Stop(1);
  for (GLAnimation* x : {a->sweat, a->own_warning[0], a->own_warning[1], a->end_move, a->turn_warning,
                         a->gold_coin[0], a->gold_coin[1]})
    x->Stop(1);
  a->winner_stars.active = 0;
  a->action_stars.active = 0;
  for (ParticleEmitter& e : a->ranking_fx) e.active = 0;
  a->stopping = 0;
}

// ---------------------------------------------------------------- the deal and the flights

void TableView::Ani_Deal() {
  // Without animations, nothing would ever end the deal, so the flags are cleared instead of set.
  const uint32_t now = GetTickMs();
  Animations* a = m_anis;
  GLTexture* cards = Art(kCard);  // may be missing: the deal then only times the cards' appearance
  if (!a) {
    dealing = 0;
    deal_end = 0;
    return;
  }
  dealing = 1;
  auto* set = new GLAnimationSet();
  const TablePoint stock = StockOrigin(m_layout);
  int order = 0;
  uint32_t last_tick = 0;
  // Seats in table order from the own seat, the first one flying at ticks 21 and 22.
  for (int r = 0; r < kSeats; ++r) {
    // Seats from the own one onward: own seat 2 gives seats 2, 3, 0, 1. Without a valid own seat
    // the order is 0 to 3.
    const int seat = m_model.my_seat >= 0 && m_model.my_seat < kSeats ? (m_model.my_seat + r) % kSeats : r;
    if (!m_model.Player(seat)) continue;
    TablePoint to;
    const HandFan& own = Placement().own_hand;
    // The own seat's card lands at the own hand's origin offset by (18, 31).
    if (seat == m_model.my_seat) to = {own.x + 18.0f, own.y + 31.0f};
    else to = OtherHandStart(*this, seat);
    // Each seated player gets a flight 8 ticks after the previous one: 21, 29, 37, 45. Each card
    // appears with sound 9 at t0 and arrives 14 ticks later, so four seats end at tick 59.
    const uint32_t t0 = 21 + 8 * static_cast<uint32_t>(order++);
    auto* s = Prepare(new VXStartAni(this, seat), this, cards, kTableSpeed);
    s->AddKey(Key(0, stock.x, stock.y, 0.63f, 0.0f, kFaceDown));
    s->AddKey(WithEvent(Key(t0, stock.x, stock.y, 0.63f, 1.0f, kFaceDown), 9, 0));
    s->AddKey(Key(t0 + 1, stock.x, stock.y, 0.63f, 1.0f, kFaceDown));
    s->AddKey(Key(t0 + 14, to.x, to.y, 0.63f, 1.0f, kFaceDown));
    set->Add(s);
    last_tick = t0 + 14;
  }
  // No seated player: nothing to animate, so the set is released and no deal is flagged.
  if (order == 0) {
    set->Release();
    dealing = 0;
    deal_end = 0;
    return;
  }
  set->m_end_a = DealEnded;
  set->m_context = this;
  set->Start();
  a->sets.Add(set);
  // For four seats: 59 / 0.06 truncates to 983 ms, plus 600, which puts the deadline at now +
  // 1583.
  deal_end = now + static_cast<uint32_t>(last_tick / kTableSpeed) + kDealGraceMs;
}

void TableView::Ani_Card_Flight(VXType_card* card, int seat) {
  if (!card) return;
  const uint32_t now = GetTickMs();
  GameVXPlayer* player = m_model.Player(seat);
  Animations* a = m_anis;
  GLTexture* cards = Art(kCard);
  const bool own = seat == m_model.my_seat;
  // Without a seat or animations the card shows at once.
  if (!player || !a) {
    card->anim_time = now;
    return;
  }
  const int lay = m_layout;
  const TablePoint stock = StockOrigin(lay);
  TablePoint to;
  if (own) {
    // The card's own slot in the hand (hand cards, then the picked-up ones).
    int index = player->hand.count + player->pickup.count - 1;
    for (int i = 0; i < player->hand.count; ++i)
      if (player->hand.At(i) == card) index = i;
    const HandFan& fan = Placement().own_hand;
    const int per_row = fan.per_row;
    const int total = player->hand.count + player->pickup.count;
    const float pitch = HandRowPitch((total + per_row - 1) / per_row);
    to = {fan.x + fan.step * static_cast<float>(index % per_row), fan.y + pitch * static_cast<float>(index / per_row)};
    card->anim_time = now + kFlightMs;  // hidden in the hand until it lands
  } else {
    to = OtherHandStart(*this, seat);
    // Other seats fly face-down to their row, and the card itself is not hidden.
    card->anim_time = now;
  }
  auto* set = new GLAnimationSet();
  GLTexture* light = SharedImageByName("effect_card_light.png");
  GLTexture* light2 = SharedImageByName("effect_card_light2.png");
  // The first light holds at zero alpha for 20 ticks. The second appears at tick 1 and fades by
  // tick 25 while it grows and drifts up and left.
  if (light) {
    auto* l = Prepare(new GLAnimation(), this, light, kCardSpeed);
    l->AddKey(Key(0, stock.x - 9, stock.y - 16, 0.75f, 0.0f));
    l->AddKey(Key(20, stock.x - 9, stock.y - 16, 0.75f, 0.0f));
    set->Add(l);
  }
  if (light2) {
    auto* l = Prepare(new GLAnimation(), this, light2, kCardSpeed);
    l->AddKey(Key(0, stock.x - 9, stock.y - 16, 0.75f, 0.0f));
    l->AddKey(Key(1, stock.x - 9, stock.y - 16, 0.75f, 1.0f));
    l->AddKey(Key(25, stock.x - 25, stock.y - 47, 1.0f, 0.0f));
    set->Add(l);
  }
  auto* f = Prepare(new VXAniCard(this, seat, card->code), this, cards, kCardSpeed);
  // The own card flies face up at full size; other seats' cards fly face-down and shrink to 0.4.
  const int frame = own ? CardFrame(card->code) : kFaceDown;
  f->AddKey(Key(0, stock.x, stock.y, 0.63f, 1.0f, frame));
  f->AddKey(Key(1, stock.x, stock.y, 0.63f, 1.0f, frame));
  f->AddKey(Key(20, to.x, to.y, own ? 1.0f : 0.4f, 1.0f, frame));
  set->Add(f);
  set->Start();
  a->sets.Add(set);
}

// Needs the card sheet and a mission card from 0 to 51. The card fades in over 10 ticks at the
// pile, rises to 60 units above the mission spot by tick 40, and fades out by 60.
void TableView::Ani_Mission_Card() {
  Animations* a = m_anis;
  GLTexture* cards = Art(kCard);
  if (!a || !cards || m_model.mission_card < 0 || m_model.mission_card > 51) return;
  const TablePoint from = PileOrigin(m_layout);
  const float mx = Placement().mission.x, my = Placement().mission.y;
  auto* m = Prepare(new GLAnimation(), this, cards, kTableSpeed);
  const int frame = CardFrame(m_model.mission_card);
  m->AddKey(Key(0, from.x, from.y, 0.72f, 0.0f, frame));
  m->AddKey(Key(10, from.x, from.y, 0.72f, 1.0f, frame));
  m->AddKey(Key(40, mx, my - 60, 0.72f, 1.0f, frame));
  m->AddKey(Key(60, mx, my - 60, 0.72f, 0.0f, frame));
  m->Start();
  a->singles.Add(m);
}

// ---------------------------------------------------------------- special cards and the mission

void TableView::Ani_Mission_Hit(int seat, int event, int carried, int seat2, int event2, int card_code) {
  // Stopped while `stopping` is set, because this can run from another animation's end. A card not
  // found on the table flashes at the pile.
  Animations* a = m_anis;
  if (!a || a->stopping || !m_model.Player(seat)) return;
  float x = 0, y = 0;
  if (!CardPosition(card_code, &x, &y)) {
    const TablePoint p = PileOrigin(m_layout);
    x = p.x, y = p.y;
  }
  auto* set = new GLAnimationSet();
  // The larger flash is centred at (x - 57, y - 52), the smaller one at (x + 35, y + 46). Both
  // last 25 ticks.
  if (GLTexture* l3 = SharedImageByName("effect_card_light3.png")) set->Add(Flash(this, l3, x - 105 + 48, y - 100 + 48, 25, 1.0f, 3.0f));
  if (GLTexture* l2 = SharedImageByName("effect_card_light2.png")) set->Add(Flash(this, l2, x + 35, y + 46, 25, 0.8f, 1.6f));
  // Event 4 plays the coin sheet, other events the gold card sheet. VXAniMissionCard is given the
  // next step's arguments.
  const int tex = event == 4 ? kGoldCoinAni : kGoldCard;
  auto* m = Prepare(new VXAniMissionCard(this, seat, event, carried, seat2, event2), this, Art(tex), kTableSpeed);
  m->AddKey(Key(0, x, y, 0.73f, 1.0f, 0));
  // Sound 17 plays when the flashes end; 8 frames follow from tick 26, and it fades out by tick
  // 66.
  m->AddKey(WithEvent(Key(25, x, y, 0.73f, 1.0f, 0), 17, 0));
  for (int f = 0; f < 8; ++f) m->AddKey(Key(26 + 5 * f, x - 25, y - 38, 1.0f, 1.0f, f));
  m->AddKey(Key(66, x - 25, y - 38, 1.0f, 0.0f, 7));
  set->Add(m);
  set->Start();
  a->sets.Add(set);
}

void TableView::Ani_Mission_Final(int event, int carried, int seat2, int event2) {
  Animations* a = m_anis;
  if (!a || a->stopping) return;
  if (event == 4) {
    const float mx = Placement().mission.x, my = Placement().mission.y;
    // Only 75, 100 and 125 have a badge frame (0, 1, 2). Any other amount gets the flash alone.
    const int frame = carried == 75 ? 0 : carried == 100 ? 1 : carried == 125 ? 2 : -1;
    auto* set = new GLAnimationSet();
    if (GLTexture* l3 = SharedImageByName("effect_card_light3.png"))
      set->Add(Flash(this, l3, mx + 32, my + 42, 25, 1.0f, 3.0f));
    if (frame >= 0) {
      auto* f = Prepare(new VXAniMissionCardFinal(carried), this, Art(kMission), kTableSpeed);
      f->AddKey(Key(0, mx, my - 30, 1.0f, 0.0f, frame));
      f->AddKey(Key(15, mx, my - 10, 1.0f, 1.0f, frame));
      f->AddKey(Key(55, mx, my, 1.0f, 1.0f, frame));
      set->Add(f);
    }
    set->Start();
    a->sets.Add(set);
  }
  // The first seat and event are -1, so only the second seat's pair can play.
  Ani_Action(-1, -1, seat2, event2);
}

// ---------------------------------------------------------------- seats

void TableView::Ani_Attack(int attacker, int target, int item) {
  Animations* a = m_anis;
  // `target` may be -1 (every seat but the own) or 0 to 3. Any other value, an unknown item or an
  // empty attacker's seat does nothing.
  if (!a || item < 0 || item >= kItems || !m_model.Player(attacker) || target < -1 || target >= kSeats) return;
  GLTexture* picture = Art(kAttack0 + item);  // without it the flight only times the mark
  // The sound each item makes on impact.
  static constexpr int kSounds[kItems] = {36, 35, 38, 38, 39, 41, 40, 38, 36, 36, 36, 36};
  const uint32_t now = GetTickMs();
  for (int t = 0; t < kSeats; ++t) {
    // With a target, every other seat is skipped; with -1, only the own seat is skipped.
    if (target >= 0 ? t != target : t == m_model.my_seat) continue;
    if (!m_model.Player(t)) continue;
    const TablePoint from = SeatAnchor(0, attacker), to = SeatAnchor(0, t);
    const float sx = from.x - 24, sy = from.y - 18, ex = to.x - 24, ey = to.y - 18;
    // At speed 1.0 a tick is a millisecond, so the picture flies 700 units per second: a distance
    // of 350 takes 500 ms.
    const uint32_t flight = static_cast<uint32_t>(std::hypot(ex - sx, ey - sy) / 700.0f * 1000.0f);
    auto* k = Prepare(new VXPlayerAttack(this, attacker, t, item), this, picture, 1.0);
    k->AddKey(Key(0, sx, sy, 0.5f, 1.0f, 0));
    k->AddKey(Key(200, sx, sy, 1.5f, 1.0f, 0));
    k->AddKey(Key(400, sx, sy, 1.0f, 1.0f, 0));
    k->AddKey(Key(800, sx, sy, 1.0f, 1.0f, 0));
    // The picture grows to 1.5 by 200, settles at 1.0 by 400 and waits until 800. Then come the
    // flight, a 200 ms hold ending in the item's sound, 11 frames of 80 ms and a last 80 ms hold:
    // flight + 1960 in all.
    uint32_t time = 800 + flight;
    k->AddKey(Key(time, ex, ey, 1.0f, 1.0f, 0));
    time += 200;
    k->AddKey(WithEvent(Key(time, ex, ey, 1.0f, 1.0f, 0), kSounds[item], 1));
    for (int f = 1; f <= 11; ++f) {
      time += 80;
      k->AddKey(Key(time, ex, ey, 1.0f, 1.0f, f));  // sheets with fewer frames hold the last
    }
    time += 80;
    k->AddKey(Key(time, ex, ey, 1.0f, 1.0f, 11));
    k->Start();
    a->singles.Add(k);
    // Only items below kMarkedItems leave a mark. Its time is the animation's last key, counted in
    // milliseconds from now.
    if (item < VXPlayerAttack::kMarkedItems) {
      reaction[t].item = item;
      reaction[t].time = now + time;  // the mark shows once the item has landed
    }
  }
}

// Needs the seat, the animations and the crown picture.
void TableView::Ani_Crown(int seat) {
  Animations* a = m_anis;
  GameVXPlayer* player = m_model.Player(seat);
  GLTexture* crown = SharedImageByName("effect_card_light4.png");
  if (!a || !player || !crown) return;
  const TablePoint p = SeatAnchor(0, seat);
  const float x = p.x + 99, y = p.y + 90;
  auto* set = new GLAnimationSet();
  auto* c = Prepare(new GLAnimation(), this, crown, kTableSpeed);
  auto key = [&](uint32_t t, float scale, float rotation, float alpha) {
    AnimationKey* k = Key(t, x, y, scale, alpha, 0, 1);
    k->rotation = rotation;
    return k;
  };
  // Status 2 or more plays only the 50-tick spin out from 0.2 to 1.3 while fading. Other statuses
  // first drop in from scale 4.0 to 0.2, hold 10 ticks, then spin out.
  if (player->status >= 2) {
    c->AddKey(key(0, 0.2f, 180, 1.0f));
    c->AddKey(key(50, 1.3f, 360, 0.1f));
  } else {
    c->AddKey(key(0, 4.0f, 1, 0.5f));
    c->AddKey(key(50, 0.2f, 180, 1.0f));
    c->AddKey(key(60, 0.2f, 180, 1.0f));
    c->AddKey(key(110, 1.3f, 360, 0.1f));
  }
  set->Add(c);
  set->Start();
  a->sets.Add(set);
}

// The banner's fields are set before the art checks, so the banner state stands even when no stars
// can be shown.
void TableView::Ani_Winner(int seat) {
  if (!m_model.Player(seat)) return;
  winner_seat = seat;
  winner_start = GetTickMs();
  winner_active = 1;
  Animations* a = m_anis;
  GLTexture* star = SharedImageByName("particle_star_w.png");
  if (!a || !star) return;
  const TablePoint p = SeatAnchor(0, seat);
  a->winner_x = p.x + 57;
  a->winner_y = p.y;
  a->winner_stars.Start(star, 60, 8, 24, 2000);
}

// Each event's pair is a shared set, so a new call restarts it at the new seat's offset.
void TableView::Ani_Action(int seat_a, int event_b, int seat_c, int event_d) {
  Animations* a = m_anis;
  if (!a || a->stopping) return;
  const int lay = m_layout;
  // Layout 1 always uses the pair's first set, 240 units right of the avatar for relative seats 0
  // and 1 and 255 left for 2 and 3, raised 35. Other layouts put the second set on the own seat
  // and the first on others, at the avatar.
  auto play = [&](GLAnimationSet* (&pair)[2], int seat) {
    const int rel = Relative(seat);
    const TablePoint p = SeatAnchor(0, seat);
    GLAnimationSet* s;
    float x = p.x, y = p.y;
    if (lay == 1) {
      s = pair[0];
      x = rel < 2 ? p.x + 240 : p.x - 255;
      y = p.y - 35;
    } else {
      s = pair[rel == 0 ? 1 : 0];
    }
    if (!s) return;
    s->SetOffset(x, y);
    s->Start();
  };
  if (m_model.Player(seat_a) && event_b >= 0 && event_b < Animations::kFirstEvents) {
    play(a->first[event_b], seat_a);
    // First events 1 to 3 also throw green stars over the avatar.
    if (event_b >= 1 && event_b <= 3) {
      if (GLTexture* star = SharedImageByName("particle_star_g.png")) {
        const TablePoint p = SeatAnchor(0, seat_a);
        a->action_x = p.x + 57;
        a->action_y = p.y + 55;
        a->action_stars.Start(star, 50, 8, 20, 3000);
      }
    }
  }
  if (m_model.Player(seat_c) && event_d >= 0 && event_d < Animations::kSecondEvents) play(a->second[event_d], seat_c);
}

// ---------------------------------------------------------------- the pile and the own throw

void TableView::Ani_Card_Sweat(const VXType_card* card, int times) {
  // The card's rect is the fallback when CardPosition does not find the card. The loops are
  // clamped to 1..10: 0 gives 1 and 15 gives 10.
  Animations* a = m_anis;
  if (!a || !a->sweat || !card) return;
  float x = static_cast<float>(card->rect[0]), y = static_cast<float>(card->rect[1]);
  CardPosition(card->code, &x, &y);  // where it lies now, drawn or not yet
  a->sweat->SetOffset(x - 1, y + 2);
  a->sweat->SetLoopCount(times < 1 ? 1 : (times > 10 ? 10 : times));
  a->sweat->Start();
}

// The glow, moved by (-50, -35), grows to scale 3 while fading by tick 25. Its sound 15 comes on a
// key 20 ticks after the fade.
void TableView::Ani_Light_Flash(const VXType_card* card) {
  Animations* a = m_anis;
  GLTexture* light = SharedImageByName("effect_card_light2.png");
  if (!a || !card || !light) return;
  float x = static_cast<float>(card->rect[0]), y = static_cast<float>(card->rect[1]);
  CardPosition(card->code, &x, &y);
  x -= 50, y -= 35;
  auto* f = Prepare(new GLAnimation(), this, light, kTableSpeed);
  AnimationKey* k0 = Key(0, x, y, 1.0f, 1.0f);
  AnimationKey* k1 = Key(25, x, y, 3.0f, 0.0f);
  k1->keep_centred = 1;
  AnimationKey* k2 = WithEvent(Key(45, x, y, 3.0f, 0.0f), 15, 0);
  k2->keep_centred = 1;
  f->AddKey(k0);
  f->AddKey(k1);
  f->AddKey(k2);
  f->Start();
  a->singles.Add(f);
}

void TableView::Ani_Own_Throw_Warning(int kind) {
  Animations* a = m_anis;
  // Only kinds 0 and 1 exist. Calling it again restarts the same animation.
  if (!a || kind < 0 || kind > 1 || !a->own_warning[kind]) return;
  a->own_warning[kind]->Start();
}

// One slot per relative seat. Stopping and clearing it lets a new emoticon replace a running one.
void TableView::Ani_Emoticon(int seat, int index, int variant) {
  Animations* a = m_anis;
  const int rel = Relative(seat);
  if (!a || rel < 0 || !m_model.Player(seat) || index < 0 || index > 5 || variant < 0 || variant > 8) return;
  static constexpr const char* kSets[6] = {"item/emoticon01.png", "item/emoticon02.png", "item/emoticon03.png",
                                           "item/emoticon04.png", "item/emoticon05.png", "item/emoticon06.png"};
  GLTexture* sheet = SharedImageByName(kSets[index]);
  if (!sheet) return;
  GLAnimation* e = a->emoticon[rel];
  e->Stop(1);
  e->ClearKeys();
  e->SetTexture(sheet);
  const TablePoint p = SeatAnchor(0, seat);
  for (int f = 0; f < 4; ++f) e->AddKey(Key(150 * f, p.x + 5, p.y + 5, 1.0f, 1.0f, f));
  e->AddKey(Key(600, p.x + 5, p.y + 5, 1.0f, 1.0f, 3));
  // Each variant owns four frames of the sheet: variant 2 shows frames 8 to 11, each for 150 ms,
  // three times over.
  e->SetFrameOffset(variant * 4);
  e->SetSpeed(1.0);
  e->SetLoopCount(3);
  e->Start();
}

void TableView::Ani_End() {
  if (m_anis && m_anis->end_move) m_anis->end_move->Start();
}

// Turning on starts only coins not already playing, so repeated calls do not restart the bob.
// Turning off stops both.
void TableView::Ani_Gold_Coins(bool on) {
  Animations* a = m_anis;
  if (!a) return;
  for (GLAnimation* g : a->gold_coin) {
    if (!g) continue;
    if (on && !g->IsPlaying()) g->Start();
    if (!on) g->Stop(1);
  }
}

// Turning on while it plays changes nothing. It is placed from the own avatar anchor of the
// current layout, offset by (122, 4).
void TableView::Ani_Turn_Warning(bool on) {
  Animations* a = m_anis;
  if (!a || !a->turn_warning) return;
  if (!on) {
    a->turn_warning->Stop(1);
    return;
  }
  if (a->turn_warning->IsPlaying()) return;
  const TablePoint p = Anchor(m_layout, 0, 0);
  a->turn_warning->SetOffset(p.x + 122, p.y + 4);
  a->turn_warning->Start();
}

bool TableView::Ani_Turn_Warning_Running() const {
  return m_anis && m_anis->turn_warning && m_anis->turn_warning->IsPlaying();
}

// Restarts the turn picture's own frame animation, with 200 as its argument.
void TableView::Ani_Turn_Indicator() {
  if (GLTexture* t = Art(kTurnAni)) t->StartAnimation(200);
}

// Choice 0 also resets m_pulse_clock; any other value starts the second waiting picture.
void TableView::Ani_Wait(int which) {
  if (which == 0) {
    m_pulse_clock = GetTickMs();
    if (GLTexture* t = Art(kWait1)) t->StartAnimation(100);
  } else if (GLTexture* t = Art(kWait2)) {
    t->StartAnimation(100);
  }
}
