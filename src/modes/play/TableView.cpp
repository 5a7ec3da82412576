// The table view: the layers of a frame, every seat, the stock, the pile, the melds and
// hands (storing each card's rectangle for the input side), the result and ranking
// panels, the alert line; the art; what the model's changes start. Everything is drawn
// from the model and the placement tables each frame; nothing here allocates once the
// art is loaded.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "gfx/GLWindowScreen.h"
#include <GL/gl.h>
#include "media/GamePlayerImage.h"
#include "modes/ModeImages.h"
#include "modes/play/TableView.h"
#include "modes/play/TableViewAnimations.h"
#include "modes/play/TableViewArt.h"
#include "ui/EventCtrlGroup.h"
#include "ui/GLButtonImage.h"
#include "ui/GLProgressTimer.h"

using namespace play_art;

namespace {

// One sprite sheet of the table: its file, its grid of columns by rows, and the size LoadArt gives
// it with SetSize.
struct ArtDef {
  const char* file;
  int columns, rows;
  float width, height;
  int interval;  // ms per frame of the sheet's own animation, 0 none
};

// Indexed by play_art::Slot (the attack and character sheets are filled in a loop).
constexpr ArtDef kArt[kAttack0] = {
    {"./raw/game_type1_1_bg.png", 1, 1, 1280, 720, 0},
    {"./raw/game_type1_2_bg.png", 1, 1, 1280, 720, 0},
    {"./raw/game_type2_1_bg.png", 1, 1, 1280, 720, 0},
    {"./raw/game_type2_2_bg.png", 1, 1, 1280, 720, 0},
    {"./raw/game_type1_1_desk.png", 1, 1, 1280, 167, 0},
    {"./raw/ani_game_type1_bg.png", 7, 1, 896, 231, 200},
    {"./raw/ani_game_type2_bg.png", 2, 2, 580, 504, 200},
    {"./raw/card.png", 15, 4, 1485, 516, 0},
    {"./raw/card_back.png", 1, 1, 71, 93, 0},
    {"./raw/timer_1.png", 1, 1, 140, 140, 0},
    {"./raw/timer_2.png", 1, 1, 140, 140, 0},
    {"./raw/timer_bg.png", 3, 2, 600, 400, 100},
    {"./raw/game_user_turn_bg.png", 1, 1, 421, 250, 0},
    {"./raw/game_uer_turn_ani.png", 2, 5, 890, 1370, 200},
    {"./raw/view_play_direction.png", 2, 1, 400, 200, 0},
    {"./raw/game_mission.png", 3, 1, 195, 84, 0},
    {"./raw/gold_coin.png", 1, 1, 86, 86, 0},
    {"./raw/gold_coin_shadow.png", 1, 1, 60, 14, 0},
    {"./raw/icon_goldcoin.png", 2, 1, 64, 32, 0},
    {"./raw/icon_card2_off.png", 2, 1, 54, 38, 0},
    {"./raw/icon_card2_on.png", 2, 1, 196, 130, 0},
    {"./raw/game_type1_mypoint_bg.png", 1, 1, 141, 32, 0},
    {"./raw/game_type1_point_bg.png", 1, 1, 188, 32, 0},
    {"./raw/game_type2_point_bg.png", 1, 1, 158, 69, 0},
    {"./raw/game_type1_com_bg.png", 1, 1, 804, 110, 0},
    {"./raw/game_type2_com_bg.png", 1, 2, 839, 220, 0},
    {"./raw/popup_room.png", 1, 1, 668, 198, 0},
    {"./raw/ingame_loc_bg.png", 1, 1, 163, 47, 0},
    {"./raw/3d_bg.png", 1, 1, 100, 22, 0},
    {"./raw/game_wait_1.png", 4, 3, 1080, 810, 100},
    {"./raw/game_wait_2.png", 4, 3, 1080, 810, 100},
    {"./raw/cards_sweat.png", 6, 1, 438, 89, 200},
    {"./raw/wins_order_ani.png", 3, 2, 432, 244, 150},
    {"./raw/ani_winner.png", 4, 8, 972, 672, 0},
    {"./raw/game_result1_bg.png", 1, 1, 400, 218, 0},
    {"./raw/game_result2_bg.png", 1, 1, 817, 450, 0},
    {"./raw/view_result_my_bg.png", 1, 1, 830, 98, 0},
    {"./raw/game_spoint.png", 6, 3, 390, 252, 0},
    {"./raw/pak_bg.png", 1, 1, 567, 241, 0},
    {"./raw/shotmode_bg.png", 1, 1, 1280, 553, 0},
    {"./raw/game_ready.png", 1, 2, 120, 88, 0},
    {"./raw/card_pointer01.png", 1, 1, 37, 31, 0},
    {"./raw/game_alert_bg.png", 1, 1, 948, 62, 0},
    {"./raw/game_host_crown.png", 2, 1, 96, 48, 0},
    {"./raw/game_turn_warning.png", 4, 1, 560, 140, 0},
    {"./raw/game_warn_special.png", 4, 2, 880, 320, 0},
    {"./raw/game_warn_mission.png", 4, 2, 880, 320, 0},
    {"./raw/game_action_hit.png", 1, 1, 240, 100, 0},
    {"./raw/game_action_penalty.png", 1, 1, 240, 100, 0},
    {"./raw/game_action_ani_1.png", 4, 2, 880, 320, 0},
    {"./raw/game_action_ani_2.png", 4, 2, 880, 320, 0},
    {"./raw/game_action_ani_3.png", 4, 2, 880, 320, 0},
    {"./raw/game_action_ani_4.png", 4, 2, 880, 320, 0},
    {"./raw/game_action_ani_5.png", 4, 2, 880, 320, 0},
    {"./raw/game_action_ani_6.png", 4, 3, 1080, 810, 0},
    {"./raw/ani_gold_card.png", 4, 2, 480, 300, 0},
    {"./raw/ani_gold_coin.png", 4, 2, 480, 240, 0},
    {"./raw/game_btn_emoticon.png", 3, 1, 330, 110, 0},
    {"./raw/game_btn_cardorder.png", 3, 1, 330, 80, 0},
    {"./raw/btn_change.png", 3, 1, 828, 84, 0},
    {"./raw/game_btn_ggut.png", 3, 1, 510, 90, 0},
    {"./raw/game_btn_long.png", 3, 1, 510, 90, 0},
    {"./raw/game_btn_pak.png", 3, 1, 510, 90, 0},
    {"./raw/game_btn_ting.png", 3, 1, 510, 90, 0},
    {"./raw/game_btn_pit.png", 3, 1, 510, 90, 0},
    {"./raw/game_btn_nokmut.png", 3, 1, 510, 90, 0},
    {"./raw/game_btn_confirm.png", 3, 1, 372, 90, 0},
    {"./raw/game_btn_cancel.png", 3, 1, 372, 90, 0},
    {"./raw/game_btn_end.png", 3, 1, 510, 90, 0},
    {"./raw/game_btn_pak02.png", 3, 1, 360, 50, 0},
};
// m_art must hold every slot up to kCount, since LoadArt stores each sheet at its slot index.
static_assert(kCount <= TableView::kArtSlots, "the art slots hold every table picture");
// DrawReaction indexes kAvatar.reaction by item, so there must be exactly one offset per item.
static_assert(sizeof(kAvatar.reaction) / sizeof(kAvatar.reaction[0]) == kItems, "a reaction place for every item");

// File names of the item and character sheets (item 4's sheet is smaller).
constexpr const char* kAttackFiles[kItems] = {
    "./raw/item/attack_01.png", "./raw/item/attack_02.png", "./raw/item/attack_03.png", "./raw/item/attack_04.png",
    "./raw/item/attack_05.png", "./raw/item/attack_06.png", "./raw/item/attack_07.png", "./raw/item/attack_08.png",
    "./raw/item/attack_09.png", "./raw/item/attack_10.png", "./raw/item/attack_11.png", "./raw/item/attack_12.png"};
// Indexed by the character number in the player's profile; LoadArt stores sheet i at kCharacter0 +
// i, and DrawCharacter skips numbers outside 0..kCharacters - 1.
constexpr const char* kCharacterFiles[kCharacters] = {
    "./raw/item/character_01.png", "./raw/item/character_02.png", "./raw/item/character_03.png",
    "./raw/item/character_04.png", "./raw/item/character_05.png", "./raw/item/character_06.png",
    "./raw/item/character_07.png", "./raw/item/character_08.png", "./raw/item/character_09.png",
    "./raw/item/character_10.png", "./raw/item/character_11.png", "./raw/item/character_12.png"};

// Colours are RGBA in 0..1; Label multiplies the fourth value by its own alpha.
constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kYellow[4] = {1, 1, 0, 1};
constexpr float kStockYellow[4] = {0.827f, 0.827f, 0.027f, 1};
// From the middle of a ready plate to the middle of its body under the gloss band.
constexpr float kPlateBodyDrop = 9.0f;
constexpr float kNavy[4] = {0, 0.282f, 0.412f, 1};
constexpr float kPaleBlue[4] = {0.66f, 0.86f, 1.0f, 1};
// The values on the waiting table's cream rules panel.
constexpr float kRulesValue[4] = {0.12f, 0.16f, 0.3f, 1};
// A light red (over the fonts' halo): the minus points stand on the result plates' navy.
constexpr float kMinusRed[4] = {1.0f, 0.33f, 0.33f, 1};
constexpr float kPlusGreen[4] = {0.612f, 0.929f, 0.298f, 1};
constexpr float kChipRed[4] = {1, 0.533f, 0.533f, 1};
constexpr float kChipGold[4] = {1, 0.886f, 0, 1};

// A panel's open and close transition: its progress is the time since ShowPanel or ClosePanel
// divided by this, so 125 ms in gives 0.5.
constexpr uint32_t kPanelMs = 250;
// Update ends a closing panel once more than 249 ms have passed, that is at 250 ms, the moment its
// progress reaches 1.
constexpr uint32_t kPanelCloseMs = 249;  // a closing panel is gone after this
// An alert line stays for two seconds after ShowAlert; after that DrawAlert draws nothing.
constexpr uint32_t kAlertMs = 2000;
// A chat bubble stays ten seconds, fading in over its first 300 ms and out over its last 300.
constexpr uint32_t kChatMs = 10000;
// A newly laid card's glow grows and fades over this span from its anim_time.
constexpr uint32_t kGlowMs = 1500;
// While dealing, each of another seat's face-down cards slides in, and each pile card fades in,
// over this span.
constexpr uint32_t kSlideMs = 250;
constexpr int kHandCardW = 49;  // the visible strip of an own hand card under the next one
// Own hand cards are drawn at 99 x 129, table cards at 71 x 92, result and other-hand cards at 40
// x 52; the rectangles stored for the input side use the same sizes.
constexpr int kCardW = 99, kCardH = 129;
constexpr int kTableCardW = 71, kTableCardH = 92;
constexpr int kSmallCardW = 40, kSmallCardH = 52;
constexpr float kScreenRight = 1280.0f;
// A result plate shows at most this many event icons, whatever the counts say.
constexpr int kMaxResultIcons = 24;

// Profile fields the table shows.
constexpr size_t kProfileName = 30;
// Byte offsets into the player's raw profile; the name is read as up to 50 characters, the others
// as 4-byte integers through Profile32.
constexpr size_t kProfileCharacter = 108;
constexpr size_t kProfileLevel = 160;
constexpr size_t kProfileCardChanges = 228;

// Reads through memcpy, so an offset that is not 4-aligned needs no aligned access; the bytes are
// taken in the machine's own order.
int32_t Profile32(const GameVXPlayer* p, size_t off) {
  int32_t v;
  std::memcpy(&v, p->profile + off, 4);
  return v;
}

// A wrap-safe "t lies after now".
bool InFuture(uint32_t t, uint32_t now) { return static_cast<int32_t>(t - now) > 0; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Null when no surface exists yet; every text helper then draws nothing.
GLFont* Font() {
  GLSurface* s = GLSurface::InstanceIfAny();
  return s ? s->Font(0) : nullptr;
}

// The face size is set on each call because one font serves every text. Null or empty text draws
// nothing, and `alpha` scales the colour's own alpha: 0.784 and 0.5 give 0.392.
void Label(const char* text, float x, float y, int size, int flags, const float colour[4], float alpha = 1.0f) {
  GLFont* font = Font();
  if (!font || !text || !*text) return;
  float c[4] = {colour[0], colour[1], colour[2], colour[3] * alpha};
  font->SetFaceSize(size);
  font->DrawTextAt(x, y, text, flags, c);
}

// Like Label, but aligns the text within the box by `flags`.
void LabelBox(const char* text, int l, int t, int r, int b, int size, int flags, const float colour[4]) {
  GLFont* font = Font();
  if (!font || !text || !*text) return;
  font->SetFaceSize(size);
  font->DrawText(text, flags, GLTextBox{l, t, r, b}, colour);
}

constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre;

// The round after `shown` (a count from the wire) for a text, without overflowing.
int NextRound(int32_t shown) { return shown < 0 ? 1 : (shown >= 9999 ? 9999 : shown + 1); }

// Formats into a caller's buffer (a frame must not allocate for its texts).
struct Text {
  // Output longer than 255 characters is cut by vsnprintf, and the buffer is always terminated.
  char s[256];
};
// The attribute lets the compiler check the arguments against the format.
Text Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
Text Fmt(const char* format, ...) {
  Text t;
  va_list args;
  va_start(args, format);
  std::vsnprintf(t.s, sizeof(t.s), format, args);
  va_end(args);
  return t;
}

// Draws `frame` of `tex` at w x h (the previous scale restored afterwards).
// Puts back a scale saved from m_scale_x / m_scale_y (SetScale would rescale it).
void RestoreScale(GLTexture* tex, float sx, float sy) {
  // Writes the saved fields back directly, then tells the texture its transform changed so the
  // restored scale applies on the next draw.
  tex->m_scale_x = sx;
  tex->m_scale_y = sy;
  tex->OnTransformChanged();
}

// SetFrameSize changes the texture's scale; the scale is put back afterwards, so the next draw of
// the same shared texture is at its own size.
void DrawSized(GLTexture* tex, int frame, float x, float y, int w, int h, int centred = 0) {
  if (!tex) return;
  const float sx = tex->m_scale_x, sy = tex->m_scale_y;
  tex->SetFrameSize(w, h);
  tex->Draw(frame, x, y, centred);
  RestoreScale(tex, sx, sy);
}

// The tint goes back to opaque white after the draw, since the texture is shared with other draws.
void DrawAlpha(GLTexture* tex, int frame, float x, float y, float alpha, int centred = 0) {
  if (!tex) return;
  tex->SetColor(1, 1, 1, alpha);
  tex->Draw(frame, x, y, centred);
  tex->SetColor(1, 1, 1, 1);
}

// The same save and restore as DrawSized, with one scale for both axes.
void DrawScaled(GLTexture* tex, int frame, float x, float y, float scale, int centred) {
  if (!tex) return;
  const float sx = tex->m_scale_x, sy = tex->m_scale_y;
  tex->SetScale(scale, scale);
  tex->Draw(frame, x, y, centred);
  RestoreScale(tex, sx, sy);
}

// The cards of the card sheet, gathered into one draw call per run: a table shows a
// hundred and more cards a frame, and a call each costs far more than the card. Whatever
// is drawn between two cards that must lie between them flushes the run first. Main
// thread only (one frame is drawn at a time); the arrays live here, not on the heap.
struct CardBatch {
  // A full batch flushes itself before taking the next card, so any number of cards can be added;
  // 160 is only the length of a run.
  static constexpr int kMaxCards = 160;
  GLTexture* sheet = nullptr;
  int count = 0;
  // Six vertices per card (two triangles): 12 position floats, 12 texture floats and 24 colour
  // floats.
  float xy[kMaxCards * 12];
  float uv[kMaxCards * 12];
  float rgba[kMaxCards * 24];

  // Skips frames outside the sheet and sheets with no size. The frame's cell comes from the grid:
  // on the 15-column card sheet, frame 17 is column 2, row 1. Positions go from design units to
  // physical pixels with y flipped, because the design's y runs down and GL's runs up: top =
  // height - y * sy.
  void Add(int frame, float x, float y, float w, float h, float r, float g, float b, float a) {
    if (!sheet || frame < 0 || frame >= sheet->FrameCount() || sheet->m_texture_width <= 0.0f ||
        sheet->m_texture_height <= 0.0f)
      return;
    if (count == kMaxCards) Flush();
    const GLScreen* screen = GLWindowScreen::Instance();
    const float sx = screen->m_scale_x, sy = screen->m_scale_y, height = static_cast<float>(screen->m_physical_height);
    const int columns = static_cast<int>(sheet->m_columns);
    const int column = columns > 0 ? frame % columns : 0, row = columns > 0 ? frame / columns : 0;
    const float du = sheet->m_frame_width / sheet->m_texture_width;
    const float dv = sheet->m_frame_height / sheet->m_texture_height;
    const float u0 = sheet->m_source_x / sheet->m_texture_width + du * column, u1 = u0 + du;
    const float v0 = sheet->m_source_y / sheet->m_texture_height + dv * row, v1 = v0 + dv;
    const float l = x * sx, rgt = (x + w) * sx, top = height - y * sy, bottom = height - (y + h) * sy;
    // Two triangles: bottom-left, bottom-right, top-right; bottom-left, top-right, top-left.
    const float q[12] = {l, bottom, rgt, bottom, rgt, top, l, bottom, rgt, top, l, top};
    const float t[12] = {u0, v1, u1, v1, u1, v0, u0, v1, u1, v0, u0, v0};
    std::memcpy(xy + count * 12, q, sizeof q);
    std::memcpy(uv + count * 12, t, sizeof t);
    // The screen's current tint alpha is folded into each card's alpha.
    const float alpha = a * screen->m_tint[3];
    for (int i = 0; i < 6; ++i) {
      float* c = rgba + count * 24 + i * 4;
      c[0] = r, c[1] = g, c[2] = b, c[3] = alpha;
    }
    ++count;
  }

  // Draws the whole run with one glDrawArrays, then turns off the client arrays, texturing and
  // blending and sets the texture environment back to replace. An empty run, or one with no sheet,
  // only resets the count.
  void Flush() {
    if (!count || !sheet) {
      count = 0;
      return;
    }
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, sheet->TextureId());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    glColorPointer(4, GL_FLOAT, 0, rgba);
    glDrawArrays(GL_TRIANGLES, 0, count * 6);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    count = 0;
  }
};
// One batch for the whole view; Draw resets its count and sets its sheet to the card art at the
// start of each frame.
CardBatch g_cards;

// The rectangle in design units, truncated to whole units; the input side hit-tests cards against
// it.
void StoreRect(VXType_card* c, float l, float t, float r, float b) {
  c->rect[0] = static_cast<int>(l);
  c->rect[1] = static_cast<int>(t);
  c->rect[2] = static_cast<int>(r);
  c->rect[3] = static_cast<int>(b);
}

// Edges count as inside.
bool Contains(const VXType_card* c, int x, int y) {
  return x >= c->rect[0] && x <= c->rect[2] && y >= c->rect[1] && y <= c->rect[3];
}

// A rounded frame with a transparent fill (the fill's alpha is 0) and a border in the given
// colour.
void RoundOutline(float l, float t, float r, float b, int radius, int segments, float cr, float cg, float cb) {
  if (GLSurface* s = GLSurface::InstanceIfAny())
    s->DrawRoundRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b), radius,
                     segments, 1.0f, 0, 0, 0, 0, cr, cg, cb, 1);
}

// Null and hidden buttons are skipped.
void DrawButton(GLButtonImage* b) {
  if (b && !b->m_hidden) b->Draw();
}

// The picture of the player on a seat, `side` pixels square, centred on (x, y).
void DrawAvatarOf(const GameVXPlayer* pl, float x, float y, float side) {
  // The account id is copied into a 31-byte buffer, at most 30 characters, so it is terminated
  // even when the field fills all 30.
  GamePlayerImage* pictures = GamePlayerImage::InstanceIfAny();
  if (!pictures || !pl) return;
  char id[31];
  const size_t n = strnlen(pl->AccountId(), 30);
  std::memcpy(id, pl->AccountId(), n);
  id[n] = 0;
  PlayerPictureRecord rec;
  rec.id = id;
  pictures->DrawAvatar(&rec, x, y, side, side);
}

}  // namespace

// ---------------------------------------------------------------- geometry

TablePoint TableView::Anchor(int table_layout, int group, int relative) {
  // Groups 0 to 3 are the seat's anchors A (avatar), B (melds), C (result plate) and D (turn
  // indicator). A layout, group or seat out of range gives the point (0, 0).
  if (table_layout < 0 || table_layout > 1 || group < 0 || group > 3 || relative < 0 || relative >= kSeats) return {};
  const SeatPlacement& seat = kTablePlacement[table_layout].seats[relative];
  const TablePoint* groups[4] = {&seat.avatar, &seat.melds, &seat.result, &seat.turn};
  return *groups[group];
}

// Takes an absolute seat, turns it into the relative seat and reads the current layout's anchor.
TablePoint TableView::SeatAnchor(int group, int seat) const { return Anchor(m_layout, group, Relative(seat)); }

// Any layout but 1 reads the wide desk's placement.
TablePoint TableView::StockOrigin(int table_layout) { return kTablePlacement[table_layout == 1 ? 1 : 0].stock; }

TablePoint TableView::PileOrigin(int table_layout) { return kTablePlacement[table_layout == 1 ? 1 : 0].pile; }

// The stock's tap rectangle is stock_tap moved by the stock's origin: on the wide desk (275, 330)
// gives 270, 325 to 351, 427.
TableRect TableView::StockTapArea(int table_layout) {
  const TablePoint o = StockOrigin(table_layout);
  const TableRect& m = kTableScreen.stock_tap;
  return {o.x + m.l, o.y + m.t, o.x + m.r, o.y + m.b};
}

// The own seat becomes 0 and the others follow round the table: with my_seat 2, seat 1 gives (1 -
// 2 + 4) % 4 = 3. Without a valid own seat the seat number stands as it is; a seat out of range
// gives -1.
int TableView::Relative(int seat) const {
  if (seat < 0 || seat >= kSeats) return -1;
  if (m_model.my_seat < 0 || m_model.my_seat >= kSeats) return seat;
  return (seat - m_model.my_seat + kSeats) % kSeats;
}

// Any value but 1 means the wide desk; the answer says whether the layout changed.
bool TableView::SetLayout(int layout) {
  const int32_t wanted = layout == 1 ? 1 : 0;
  if (wanted == m_layout) return false;
  m_layout = wanted;
  return true;
}

// From the wide desk's pile origin 420 the room is 789 / (n - 1): 24 cards give 34.3, so the step
// stays 33, while 25 give 32.9 and the pile closes up. The step never goes under 1.
float TableView::PileStep(float origin_x, int n) {
  if (n <= 1) return 33.0f;
  // The top card (71 wide) must end inside the screen: past about two dozen cards the
  // pile closes up instead of running off the right edge.
  const float room = (kScreenRight - origin_x - kTableCardW) / static_cast<float>(n - 1);
  return room < 33.0f ? (room > 1.0f ? room : 1.0f) : 33.0f;
}

// Past two rows, all the rows together span one pitch: three rows are 35 apart (70 / 2), so the
// last starts where a second row would.
float TableView::HandRowPitch(int rows) {
  // Both layouts' own hands share their pitch (the first placement's).
  const float pitch = kTablePlacement[0].own_hand.row_pitch;
  return rows > 2 ? pitch / static_cast<float>(rows - 1) : pitch;
}

// The first card sits at the meld's origin and the second 20 in (15 from six cards on). The rest
// follow at equal steps: 20, or past five cards 65 / n on the own seat of the wide desk and 65 /
// (n - 2) elsewhere. Seven cards on another seat: 15, then steps of 13, the last at 80.
float TableView::MeldCardOffset(int i, int n, bool own_wide) {
  if (i <= 0) return 0.0f;
  const float second = n >= 6 ? 15.0f : 20.0f;
  if (i == 1) return second;
  float step = 20.0f;
  if (n > 5) step = own_wide ? 65.0f / static_cast<float>(n) : 65.0f / static_cast<float>(n - 2);
  return second + step * static_cast<float>(i - 1);
}

// The share of the turn still left, 0 to 1, for the ring. While waiting, or for a seat not ready,
// the run is 15 seconds; otherwise it is the room's turn seconds, e.g. 20 seconds with 5000 ms
// gone gives 15000 / 1000 / 20 = 0.75. A start in the future counts as no time gone.
float TableView::SeatTimerFraction(const GameVXPlayer* player, uint32_t now) const {
  if (!player) return 0.0f;
  const int state = m_model.room.TableState();
  const bool waiting = state == 0 || state == 1;
  const int32_t limit = m_model.room.TurnSeconds();
  const uint32_t start = player->seat.TurnStart();
  const uint32_t elapsed = InFuture(start, now) ? 0u : now - start;
  const bool ready = player->seat.Ready() != 0;
  // A limit of 0 (or a negative one) from the wire gives an empty ring, never a division.
  const int64_t total = !ready || waiting ? 15000 : (limit > 0 ? static_cast<int64_t>(limit) * 1000 : 0);
  const int64_t remaining = total > static_cast<int64_t>(elapsed) ? total - elapsed : 0;
  const float span = waiting ? 15.0f : static_cast<float>(limit);
  if (span <= 0.0f) return 0.0f;
  return Clamp01(static_cast<float>(remaining) / 1000.0f / span);
}

// The meld grid from anchor B: column meld_index % columns, row meld_index / columns, the count
// clamped to 0..kMaxMelds. Own wide desk: 6 columns, rows 54 apart; 13 melds make 3 rows, past
// tight_after 2, so rows come 2 * 54 / 3 = 36 apart and the block keeps two rows' height.
TablePoint TableView::MeldOrigin(int seat, int meld_index, int meld_count) const {
  const TablePoint b = SeatAnchor(1, seat);
  const bool own_wide = Relative(seat) == 0 && m_layout != 1;
  const MeldRows& r = own_wide ? Placement().own_melds : Placement().other_melds;
  const int columns = r.columns;
  const float pitch = r.pitch;
  const int n = meld_count < 0 ? 0 : (meld_count > GameVXPlayer::kMaxMelds ? GameVXPlayer::kMaxMelds : meld_count);
  const int rows = (n + columns - 1) / columns;
  const int tight_after = r.tight_after;
  // Past two rows (own seat) or three (the others) the rows close up to keep their height.
  const float row_pitch = rows > tight_after ? tight_after * pitch / static_cast<float>(rows) : pitch;
  return {b.x + r.column_step * static_cast<float>(meld_index % columns),
          b.y + row_pitch * static_cast<float>(meld_index / columns)};
}

// Finds the top-left where card `code` is drawn: in the shown pile (the staged one if any), else
// in a shown seat's melds. Codes outside 0..51 and cards in hands give false; x and y may be null.
bool TableView::CardPosition(int code, float* x, float* y) const {
  if (code < 0 || code > 51) return false;
  // The same geometry as the drawing, so a card laid this very moment is found too.
  const GameVXCardDeck* staged_pile = m_source.StagedPile();
  const GameVXCardDeck& shown_pile = staged_pile ? *staged_pile : m_model.pile;
  int i = shown_pile.Index_Of(code);
  if (i >= 0) {
    const TablePoint o = PileOrigin(m_layout);
    if (x) *x = o.x + PileStep(o.x, shown_pile.count) * static_cast<float>(i);
    if (y) *y = o.y;
    return true;
  }
  for (int s = 0; s < kSeats; ++s) {
    const GameVXPlayer* p = Shown(s);
    if (!p) continue;
    for (int m = 0; m < p->meld_count && m < GameVXPlayer::kMaxMelds; ++m) {
      const GameVXCardDeck* meld = p->melds[m];
      if (!meld) continue;
      i = meld->Index_Of(code);
      if (i < 0) continue;
      const TablePoint o = MeldOrigin(s, m, p->meld_count);
      if (x) *x = o.x + MeldCardOffset(i, meld->count, Relative(s) == 0 && m_layout != 1);
      if (y) *y = o.y;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- art

void TableView::FreeArt() {
  // The released textures are set to null, so a second call (the destructor after ReleaseArt)
  // releases nothing twice.
  m_felt.Release();
  delete m_anis;  // the animations only point at the textures: they go first
  m_anis = nullptr;
  delete m_ring;
  m_ring = nullptr;
  for (GLTexture*& t : m_art) {
    if (t) t->Release();
    t = nullptr;
  }
}

namespace {

// The buttons' pictures: an art slot of the table, or a shared image by name.
struct ButtonPicture {
  // For a single button, a pointer to its member of TableControls; null means card_order[index].
  GLButtonImage* TableControls::*button;
  int index;  // within an array member (card order, action, attach target), else -1
  int slot;   // the table art's slot, -1 for `shared`
  const char* shared;
  int x, y;
  // -1 places the button at x, y; 0 to 2 index the layout's waiting_x.
  int waiting;  // 0 to 2: a waiting button, placed by the layout's placement (x, y unused)
};

using TC = TableControls;
// Both card-order buttons share one place.
constexpr ButtonPicture kButtonPictures[] = {
    {&TC::emoticon, -1, kBtnEmoticon, nullptr, 15, 595, -1},
    {&TC::settings, -1, -1, "btn_ingame_menu.png", 1198, 2, -1},
    {nullptr, 0, kBtnCardOrder, nullptr, 1150, 595, -1},  // card_order[0]
    {nullptr, 1, kBtnCardOrder, nullptr, 1150, 595, -1},  // card_order[1]
    {&TC::change, -1, kBtnChange, nullptr, 977, 473, -1},
    {&TC::start, -1, -1, "btn_b_g.png", 0, 0, 0},
    {&TC::ready, -1, -1, "btn_b_g.png", 0, 0, 0},
    {&TC::change_room, -1, -1, "btn_b_y.png", 0, 0, 1},
    {&TC::exit, -1, -1, "btn_b_y.png", 0, 0, 2},
    {&TC::close_choice, -1, -1, "btn_delete.png", 895, 185, -1},
    {&TC::table_shop, -1, -1, "btn_ingame_shop.png", 25, 480, -1},
};
// The action panel's, in the order of TableControls::action.
constexpr struct {
  int slot;
  int x, y;
} kActionPictures[9] = {{kBtnGgut, 144, 474},  {kBtnLong, 144, 474},    {kBtnPak, 361, 474},
                        {kBtnTing, 542, 474},  {kBtnPit, 542, 474},     {kBtnNokmut, 742, 474},
                        {kBtnConfirm, 722, 474}, {kBtnCancel, 850, 474}, {kBtnEnd, 742, 474}};

}  // namespace

// Reloads from scratch: ReleaseArt first frees any earlier sheets and detaches the buttons. A
// sheet that fails is logged and its slot stays null; loading goes on, and the result is then 0.
// Buttons get their pictures only after every sheet is loaded, the waiting ones at the current
// layout's places, and the animations are built last because they point at the textures.
int TableView::LoadArt() {
  ReleaseArt();
  GameLogic* logic = GameLogic::InstanceIfAny();
  void* package = logic ? logic->m_package : nullptr;
  int ok = 1;
  // The lambda writes `ok` through its reference capture and stores the texture in its slot only
  // on success.
  auto load = [&](int slot, const char* file, int columns, int rows, float w, float h, int interval) {
    auto* t = new GLTexture();
    if (!t->Create(file, package, columns, rows)) {
      // The table screen's loading line (it loads the art with its resources).
      Log(LOG_FATAL, "[ERROR]: GameModePlay::LoadResources| %s", file);
      t->Release();
      ok = 0;
      return;
    }
    t->SetSize(w, h);
    if (interval > 0) t->StartAnimation(interval);
    m_art[slot] = t;
  };
  for (int i = 0; i < kAttack0; ++i)
    load(i, kArt[i].file, kArt[i].columns, kArt[i].rows, kArt[i].width, kArt[i].height, kArt[i].interval);
  for (int i = 0; i < kItems; ++i) {
    // Item 4's sheet is a 3 x 2 grid at 360 x 240; the others are 4 x 3 at 480 x 360.
    if (i == 4) load(kAttack0 + i, kAttackFiles[i], 3, 2, 360, 240, 0);
    else load(kAttack0 + i, kAttackFiles[i], 4, 3, 480, 360, 0);
  }
  for (int i = 0; i < kCharacters; ++i) load(kCharacter0 + i, kCharacterFiles[i], 4, 3, 360, 330, 0);

  m_ring = new GLProgressTimer();
  // The buttons' pictures and places; which of them are shown is the table flow's.
  const TableLayoutPlacement& place = Placement();
  for (const ButtonPicture& p : kButtonPictures) {
    // Without a member pointer, the entry names card_order[p.index].
    GLButtonImage* b = p.button ? m_controls.*(p.button) : m_controls.card_order[p.index];
    GLTexture* image = p.slot >= 0 ? Art(p.slot) : SharedImageByName(p.shared);
    // A missing button, or a picture that did not load, leaves that button as it is.
    if (!b || !image) continue;
    if (p.waiting >= 0)
      b->SetImage(image, static_cast<int>(place.waiting_x[p.waiting]), static_cast<int>(place.waiting_y));
    else b->SetImage(image, p.x, p.y);
  }
  for (int i = 0; i < 9; ++i)
    if (GLTexture* image = Art(kActionPictures[i].slot); image && m_controls.action[i])
      m_controls.action[i]->SetImage(image, kActionPictures[i].x, kActionPictures[i].y);
  for (int i = 0; i < 3; ++i)
    if (GLTexture* image = Art(kBtnPak02); image && m_controls.attach_target[i])
      m_controls.attach_target[i]->SetImage(image, static_cast<int>(kAttachChoice.button_x[i]),
                                            static_cast<int>(kAttachChoice.button_y));
  // Their light captions sit on the plates' body under the gloss band.
  if (m_controls.start) m_controls.start->PutLabelOnBody();
  if (m_controls.ready) m_controls.ready->PutLabelOnBody();
  BuildAnimations();
  return ok;
}

// Stops the animations and detaches every button's picture before FreeArt releases the textures,
// so no button is left pointing at a released one.
void TableView::ReleaseArt() {
  if (m_anis) Ani_Stop_All();
  GLButtonImage* all[] = {m_controls.emoticon,    m_controls.settings,      m_controls.card_order[0],
                          m_controls.card_order[1], m_controls.change,      m_controls.start,
                          m_controls.ready,       m_controls.change_room,   m_controls.exit,
                          m_controls.close_choice, m_controls.table_shop};
  for (GLButtonImage* b : all)
    if (b) b->DetachImage();
  for (GLButtonImage* b : m_controls.action)
    if (b) b->DetachImage();
  for (GLButtonImage* b : m_controls.attach_target)
    if (b) b->DetachImage();
  FreeArt();
}

// ---------------------------------------------------------------- seats

namespace {

// What one frame's seat drawing reads: the view, the model, the placement of the
// layout and the input's state, taken once per frame.
struct SeatView {
  TableView& p;
  const TableModel& model;
  const TableLayoutPlacement& place;
  GLProgressTimer* ring;
  TableView::Animations* anis;
  // Refers to the view's card counter, so every helper adds to the frame's total.
  int32_t& drawn;
  uint32_t now;
  int lay;  // 0 or 1
  int state;
  // A triangle wave from 0 to 1 and back over five seconds, used by the item icons' glows.
  float glow_alpha;
  int32_t pointer_x = -1, pointer_y = -1;
  const VXType_card* drag_card = nullptr;
  int32_t drag_x = 0, drag_y = 0;
};

// The coin lights (frame 1, over a glow 24 wider and higher than the coin) when the seat's first
// counter 4 is above 0. Each of the two card icons lights when counter 5 or 6 is at least 1.
// Places are absolute where the placement says so, else from the avatar.
void DrawItemIcons(SeatView& v, const GameVXPlayer* pl, int rel, float ax, float ay) {
  const VXType_seat_state& s = pl->seat;
  GLTexture* glow2 = SharedImageByName("effect_card_light2.png");
  GLTexture* glow1 = SharedImageByName("effect_card_light.png");
  const SeatPlacement& sp = v.place.seats[rel];
  // From the avatar, or where the placement says for the own seat of the wide desk.
  const float ox = sp.icons_absolute ? 0.0f : ax, oy = sp.icons_absolute ? 0.0f : ay;
  const float glow_x = ox + sp.icon_glow.x, glow_y = oy + sp.icon_glow.y;
  const float coin_x = ox + sp.icon_coin.x, coin_y = oy + sp.icon_coin.y;
  const float card_x[2] = {ox + sp.icon_card_x[0], ox + sp.icon_card_x[1]};
  const float card_y = oy + sp.icon_card_y;
  GLTexture* coin = v.p.Art(kIconCoin);
  if (s.FirstCounter(4) > 0) {
    if (glow2 && coin) {
      glow2->SetColor(1, 1, 1, v.glow_alpha);
      DrawSized(glow2, 0, glow_x, glow_y, static_cast<int>(coin->FrameWidth()) + 24,
                static_cast<int>(coin->FrameHeight()) + 24);
      glow2->SetColor(1, 1, 1, 1);
    }
    if (coin) coin->Draw(1, coin_x, coin_y, 0);
  } else if (coin) {
    coin->Draw(0, coin_x, coin_y, 0);
  }
  for (int k = 0; k < 2; ++k) {
    const bool lit = s.FirstCounter(5 + k) >= 1;
    if (lit) {
      if (glow1) {
        glow1->SetColor(1, 1, 1, v.glow_alpha);
        DrawSized(glow1, 0, card_x[k] - 5, card_y - 5, 37, 48);
        glow1->SetColor(1, 1, 1, 1);
      }
      DrawSized(v.p.Art(kIconCardOn), k, card_x[k], card_y, 27, 38);
    } else if (GLTexture* off = v.p.Art(kIconCardOff)) {
      off->Draw(k, card_x[k], card_y, 0);
    }
  }
}

// In a point game (GameType not 0) during a round (state 2) the plate shows points over the
// target, e.g. "35/100". Otherwise it shows the profile's name, read up to 50 characters and
// shortened by ShortenName. The plate kind picks the picture, and kind 0 stands at its absolute
// place.
void DrawNamePlate(SeatView& v, const GameVXPlayer* pl, int rel, float ax, float ay) {
  char text[64];
  if (v.model.room.GameType() != 0 && v.state == 2) {
    std::snprintf(text, sizeof(text), "%d/%d", pl->seat.Points(), v.model.room.PointTarget());
  } else {
    char name[51];
    const size_t n = strnlen(reinterpret_cast<const char*>(pl->profile + kProfileName), 50);
    std::memcpy(name, pl->profile + kProfileName, n);
    name[n] = 0;
    ShortenName(name, text);
  }
  // The own plate of the wide desk stands at its own place; the others' (and the square
  // table's box, whose lower half holds the row of item icons) under the avatar.
  const SeatPlacement& sp = v.place.seats[rel];
  static constexpr int kPlates[3] = {kMyPoint, kPoint, kPoint2};
  const float x = (sp.plate == 0 ? 0.0f : ax) + sp.plate_at.x, y = (sp.plate == 0 ? 0.0f : ay) + sp.plate_at.y;
  if (GLTexture* t = v.p.Art(kPlates[sp.plate])) t->Draw(0, x, y, 0);
  LabelBox(text, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + sp.plate_w),
           static_cast<int>(y + sp.plate_h), 16, kCentred, kWhite);
}

// During a round only the turn seat's timer shows. While waiting (state 1) each unready seat's
// shows, except the host's, which needs all three other seats taken and ready. No other state
// shows a timer.
bool TimerShown(const TableModel& model, int seat, const GameVXPlayer* pl) {
  const int state = model.room.TableState();
  if (state == 2) return model.turn.TurnSeat() == seat;
  if (state != 1 || pl->seat.Ready() == 1) return false;
  if (seat != model.turn.HostSeat()) return true;
  // The host's start countdown runs once the three other seats are all ready.
  for (int s = 0; s < TableView::kSeats; ++s) {
    if (s == seat) continue;
    const GameVXPlayer* o = model.Player(s);
    if (!o || o->seat.Ready() != 1) return false;
  }
  return true;
}

// Under a quarter of the time left, the ring switches to its second picture and every seat shows
// the background sheet and the seconds. Above it, only the own seat gets the background (frame 0)
// and the seconds.
void DrawSeatTimer(SeatView& v, int seat, const GameVXPlayer* pl, int rel, float ax, float ay) {
  if (!TimerShown(v.model, seat, pl)) return;
  const float f = v.p.SeatTimerFraction(pl, v.now);
  const bool last_quarter = f < 0.25f;
  if (GLTexture* bg = v.p.Art(kTimerBg)) {
    const float bx = ax + kAvatar.timer_back.x, by = ay + kAvatar.timer_back.y;
    if (last_quarter) bg->Draw(-1, bx, by, 1);
    else if (rel == 0) bg->Draw(0, bx, by, 1);
  }
  if (GLProgressTimer* ring = v.ring) {
    ring->m_texture = v.p.Art(last_quarter ? kTimer2 : kTimer1);
    if (ring->m_texture) {
      ring->SetPercentage(f * 100.0f);
      ring->Draw(ax + kAvatar.timer_ring.x, ay + kAvatar.timer_ring.y, kAvatar.timer_ring_side, kAvatar.timer_ring_side);
    }
  }
  if (rel == 0 || last_quarter) {
    // Whole seconds left, truncated.
    const int span = (v.state == 0 || v.state == 1) ? 15 : v.model.room.TurnSeconds();
    // A 20-second turn at f = 0.5 gives 10; the small addition lets a float error of 9.99999 still
    // read as 10.
    const int seconds = span > 0 ? static_cast<int>(f * static_cast<float>(span) + 1e-4f) : 0;
    // Digit by digit: a counting number drawn whole would be rasterised anew each second.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", seconds);
    if (GLFont* font = Font()) {
      font->SetFaceSize(36);
      const TableRect& box = kAvatar.seconds;
      font->DrawTicking(text, kCentred,
                       GLTextBox{static_cast<int>(ax + box.l), static_cast<int>(ay + box.t), static_cast<int>(ax + box.r),
                                 static_cast<int>(ay + box.b)},
                       kYellow);
    }
  }
  // The turn warning animation is drawn only over the own seat.
  if (rel == 0 && v.anis && v.anis->turn_warning) v.anis->turn_warning->Draw();
}

// The character number comes from the profile; out-of-range numbers draw nothing. Every 200 ms the
// seat's frame steps through 0..3. Frames 4..7 are used before and during a round; after it
// (states 3 and 4) frames 0..3, or 8..11 for a seat marked to advance. The ranking panel calls
// this too, so either call can step the seat's frame.
void DrawCharacter(SeatView& v, int seat, const GameVXPlayer* pl, float ax, float ay, float x, float y, float scale) {
  const int32_t character = Profile32(pl, kProfileCharacter);
  if (character < 0 || character >= kCharacters) return;
  TableView::SeatFx& fx = v.p.seat_fx[seat];
  if (v.now - fx.frame_time >= 200) {
    fx.frame = (fx.frame + 1) & 3;
    fx.frame_time = v.now;
  }
  int frame = fx.frame & 3;
  if (v.state == 3 || v.state == 4) frame += fx.advance ? 8 : 0;
  else frame += 4;
  (void)ax, (void)ay;
  DrawScaled(v.p.Art(kCharacter0 + character), frame, x, y, scale, 1);
}

// Shows the last frame of the item's sheet from r.time on, fading in over 500 ms and then staying
// until the seat is cleared; time 0 or an item out of range shows nothing.
void DrawReaction(SeatView& v, int seat, float ax, float ay) {
  const TableView::Reaction& r = v.p.reaction[seat];
  if (r.item < 0 || r.item >= kItems || r.time == 0 || InFuture(r.time, v.now)) return;
  GLTexture* t = v.p.Art(kAttack0 + r.item);
  if (!t) return;
  const float x = ax + kAvatar.reaction[r.item].x, y = ay + kAvatar.reaction[r.item].y;
  const float a = Clamp01(static_cast<float>(v.now - r.time) / 500.0f);
  DrawAlpha(t, t->FrameCount() - 1, x, y, a);
}

// A face-up card at w x h with hover tint, glow of a new card and the fresh outline.
void DrawTableCard(SeatView& v, const VXType_card* c, float x, float y, int w, int h, float tint_r, float tint_g,
                   float tint_b) {
  // The glow runs for kGlowMs after anim_time. The batch is flushed first so the glow lies under
  // the card; then the glow grows by up to 80 units as it fades, so half way through it is 40
  // larger and half opaque.
  if (!InFuture(c->anim_time, v.now) && c->anim_time != 0 && v.now - c->anim_time < kGlowMs) {
    if (GLTexture* glow = SharedImageByName("effect_card_light.png")) {
      g_cards.Flush();
      const float age = static_cast<float>(v.now - c->anim_time) / static_cast<float>(kGlowMs);
      const float grow = 80.0f * age;
      glow->SetColor(1, 1, 1, 1.0f - age);
      DrawSized(glow, 0, x + w / 2.0f, y + h / 2.0f, static_cast<int>(w + grow), static_cast<int>(h + grow), 1);
      glow->SetColor(1, 1, 1, 1);
    }
  }
  g_cards.Add(CardFrame(c->code), x, y, static_cast<float>(w), static_cast<float>(h), tint_r, tint_g, tint_b, 1);
  ++v.drawn;
  // Flushing first puts the yellow outline over the card itself.
  if (c->fresh) {
    g_cards.Flush();
    RoundOutline(x - 1, y - 1, x + w + 1, y + h + 1, 4, 10, 1, 1, 0);
  }
}

// Each card's rectangle runs to the next card's offset, so a meld's rectangles do not overlap, and
// the last card gets its full width. On the own seat, a card whose owner_seat is another seat is
// tinted green; on other seats, a card the own seat owns is tinted yellow. A negative owner leaves
// the card white.
void DrawMelds(SeatView& v, int seat, const GameVXPlayer* pl, int rel) {
  const bool own_wide = rel == 0 && v.lay == 0;
  const int n = pl->meld_count < 0 ? 0 : (pl->meld_count > GameVXPlayer::kMaxMelds ? GameVXPlayer::kMaxMelds : pl->meld_count);
  for (int m = 0; m < n; ++m) {
    GameVXCardDeck* meld = pl->melds[m];
    if (!meld) continue;
    const TablePoint o = v.p.MeldOrigin(seat, m, n);
    const float mx = o.x, my = o.y;
    for (int i = 0; i < meld->count; ++i) {
      VXType_card* c = meld->At(i);
      if (!c) continue;
      const float x = mx + TableView::MeldCardOffset(i, meld->count, own_wide);
      const float next = i + 1 < meld->count ? mx + TableView::MeldCardOffset(i + 1, meld->count, own_wide)
                                             : x + kTableCardW;
      StoreRect(c, x, my, next, my + kTableCardH);
      float r = 1, g = 1, bl = 1;
      if (rel == 0 && c->owner_seat >= 0 && c->owner_seat != v.model.my_seat) r = 0, g = 1, bl = 0;
      if (rel != 0 && c->owner_seat >= 0 && c->owner_seat == v.model.my_seat) r = 1, g = 1, bl = 0;
      DrawTableCard(v, c, x, my, kTableCardW, kTableCardH, r, g, bl);
    }
  }
  g_cards.Flush();
}

// Face-down small cards, hand then pickup, ten to a row 10 units apart, with rows 20 apart: card
// 13 is at x0 + 30, y0 + 20. While dealing, a card waits for its anim_time and then slides in from
// x0 over kSlideMs; one with anim_time 0 is not drawn.
void DrawOtherHand(SeatView& v, const GameVXPlayer* pl, int rel, float ax, float ay) {
  const TablePoint fan = v.place.seats[rel].fan;
  const float x0 = ax + fan.x, y0 = ay + fan.y;
  const int total = pl->hand.count + pl->pickup.count;
  for (int i = 0; i < total; ++i) {
    const VXType_card* c = i < pl->hand.count ? pl->hand.At(i) : pl->pickup.At(i - pl->hand.count);
    if (!c) continue;
    float x = x0 + 10.0f * static_cast<float>(i % 10);
    const float y = y0 + 20.0f * static_cast<float>(i / 10);
    if (InFuture(c->anim_time, v.now)) continue;
    if (v.p.dealing) {
      if (c->anim_time == 0) continue;
      const float t = Clamp01(static_cast<float>(v.now - c->anim_time) / kSlideMs);
      x = x0 + (x - x0) * t;
    }
    g_cards.Add(kFaceDown, x, y, kSmallCardW, kSmallCardH, 1, 1, 1, 1);
    ++v.drawn;
  }
  g_cards.Flush();
}

// The own hand (hand cards, then the picked-up ones) in rows, storing each rectangle.
void DrawOwnHand(SeatView& v, GameVXPlayer* pl) {
  // Each card's rectangle is its visible 49-unit strip, except the last card of a row or of the
  // hand, which shows whole (99 wide); with 14 to a row, card 13 ends the first row. The dragged
  // card only records its slot here and is drawn last, over the rest.
  GLTexture* cards = v.p.Art(kCard);
  const HandFan& fan = v.place.own_hand;
  const float x0 = fan.x;
  const float y0 = fan.y;
  const int per_row = fan.per_row;
  const int total = pl->hand.count + pl->pickup.count;
  const int rows = (total + per_row - 1) / per_row;
  const float pitch = TableView::HandRowPitch(rows);
  VXType_card* dragged = nullptr;
  float drag_slot_x = 0, drag_slot_y = 0;
  for (int i = 0; i < total; ++i) {
    const bool picked = i >= pl->hand.count;
    VXType_card* c = picked ? pl->pickup.At(i - pl->hand.count) : pl->hand.At(i);
    if (!c) continue;
    const float x = x0 + fan.step * static_cast<float>(i % per_row);
    const float y = y0 + pitch * static_cast<float>(i / per_row);
    const bool wide = i == per_row - 1 || i == total - 1;
    StoreRect(c, x, y, x + (wide ? kCardW : kHandCardW), y + kCardH);
    if (c == v.drag_card) {
      dragged = c;
      drag_slot_x = x, drag_slot_y = y;
      continue;
    }
    // A card in flight (or not yet dealt) is hidden until its animation has ended.
    if (InFuture(c->anim_time, v.now)) continue;
    if (v.p.dealing && c->anim_time == 0) continue;
    // A selected card is raised 20 units, the card under the pointer is tinted yellow (blue at 0),
    // and picked-up cards are drawn at 200/255 opacity.
    const float dy = c->selected ? -20.0f : 0.0f;
    const bool hover = Contains(c, v.pointer_x, v.pointer_y);
    const float alpha = picked ? 200.0f / 255.0f : 1.0f;
    int frame = CardFrame(c->code);
    bool turning = false;
    // The flip runs through 0..180 degrees over the 500 ms from changed_time. Below 90 degrees the
    // back shows; past 90 the angle is mirrored, so 120 draws as 60 with the face. The flip is set
    // on the card sheet itself, so this card leaves the batch and is drawn alone.
    if (c->changed) {
      // The card turns over during the half second after it arrived by a card change.
      const uint32_t age = v.now - c->changed_time;
      if (age >= 500 || InFuture(c->changed_time, v.now)) {
        // Once the flip is over, the view clears the card's changed flag itself.
        c->changed = 0;
      } else {
        const float angle = 180.0f * static_cast<float>(age) / 500.0f;
        if (angle < 90.0f) frame = kFaceDown;
        g_cards.Flush();
        cards->SetFlipAngle(angle < 90.0f ? angle : 180.0f - angle, 0.0f);
        turning = true;
      }
    }
    if (turning) {
      cards->SetColor(1, 1, hover ? 0.0f : 1.0f, alpha);
      DrawSized(cards, frame, x, y + dy, kCardW, kCardH);
      cards->SetColor(1, 1, 1, 1);
      cards->SetFlipAngle(0.0f, 0.0f);
    } else {
      g_cards.Add(frame, x, y + dy, kCardW, kCardH, 1, 1, hover ? 0.0f : 1.0f, alpha);
    }
    ++v.drawn;
  }
  g_cards.Flush();
  // The usable-card pointers over the cards (each lies within its own card's visible strip).
  if (GLTexture* ptr = v.p.Art(kPointer)) {
    // Each pointer sits 6 units in from the card's stored left and 4 above it (20 higher for a
    // raised card); hidden and dragged cards get none.
    for (int i = 0; i < total; ++i) {
      const VXType_card* c = i >= pl->hand.count ? pl->pickup.At(i - pl->hand.count) : pl->hand.At(i);
      if (!c || !c->usable || c == v.drag_card || InFuture(c->anim_time, v.now) ||
          (v.p.dealing && c->anim_time == 0))
        continue;
      ptr->Draw(0, static_cast<float>(c->rect[0] + 6), static_cast<float>(c->rect[1] - 4 - (c->selected ? 20 : 0)), 0);
    }
  }
  if (dragged && cards) {
    // The dragged card moves with the pointer's travel since the drag began, lifted 10 units and
    // kept within the hand's drag box.
    float x = drag_slot_x + static_cast<float>(v.pointer_x - v.drag_x);
    float y = drag_slot_y + static_cast<float>(v.pointer_y - v.drag_y) - 10.0f;
    const float min_x = fan.drag_min_x, max_x = fan.drag_max_x;
    const float min_y = fan.drag_min_y, max_y = fan.drag_max_y;
    x = x < min_x ? min_x : (x > max_x ? max_x : x);
    y = y < min_y ? min_y : (y > max_y ? max_y : y);
    g_cards.Add(CardFrame(dragged->code), x, y, kCardW, kCardH, 1, 1, 1, 1);
    g_cards.Flush();
    ++v.drawn;
    // The dragged card's stored rectangle becomes a 10 x 10 square at its drawn top-left.
    StoreRect(dragged, x, y, x + 10, y + 10);
  }
}

}  // namespace

// Gives the staged copy of the seat when the source has one, else the model's player; a seat the
// model does not have gives null even if a staged copy exists.
GameVXPlayer* TableView::Shown(int seat) const {
  GameVXPlayer* pl = m_model.Player(seat);
  if (!pl) return nullptr;
  GameVXPlayer* staged = m_source.StagedPlayer(seat);
  return staged ? staged : pl;
}

void TableView::DrawSeats(uint32_t now) {
  // The glow clock restarts every five seconds: a phase of 1250 ms gives 0.5, 2500 gives 1 and
  // 3750 gives 0.5 again.
  const float phase = static_cast<float>((now - m_glow_clock) % 5000u);
  if (now - m_glow_clock >= 5000u) m_glow_clock = now;
  SeatView v{*this, m_model, Placement(), m_ring, m_anis, m_drawn_cards, now, m_layout, m_model.room.TableState(),
             phase < 2500 ? phase / 2500 : (5000 - phase) / 2500};
  m_source.Pointer(&v.pointer_x, &v.pointer_y);
  v.drag_card = m_source.Dragged(&v.drag_x, &v.drag_y);
  const int state = v.state;
  for (int seat = 0; seat < kSeats; ++seat) {
    const int rel = Relative(seat);
    const TablePoint a = SeatAnchor(0, seat);
    const float ax = a.x, ay = a.y;
    GameVXPlayer* pl = m_model.Player(seat);
    // An empty seat shows only the dimmed frame, at 39% opacity.
    if (!pl) {
      if (GLTexture* frame = SharedImageByName("user_frame.png")) {
        frame->SetColor(1, 1, 1, 0.392f);
        const int side = static_cast<int>(kAvatar.empty_frame_side);
        DrawSized(frame, 0, ax + kAvatar.empty_frame.x, ay + kAvatar.empty_frame.y, side, side, 1);
        frame->SetColor(1, 1, 1, 1);
      }
      continue;
    }
    // The item icons show from the round on (state 2 and later).
    if (state >= 2) DrawItemIcons(v, pl, rel, ax, ay);
    DrawNamePlate(v, pl, rel, ax, ay);
    DrawAvatarOf(pl, ax + kAvatar.picture.x, ay + kAvatar.picture.y, kAvatar.picture_side);
    DrawSeatTimer(v, seat, pl, rel, ax, ay);
    DrawCharacter(v, seat, pl, ax, ay, ax + kAvatar.character.x, ay + kAvatar.character.y, 1.0f);
    if (seat == m_model.turn.HostSeat()) {
      if (GLTexture* crown = Art(kCrown))
        crown->Draw(static_cast<int>((now / 400) & 1), ax + kAvatar.crown.x, ay + kAvatar.crown.y, 1);
    }
    // A flat deep-blue plate: the white level reads on all of it (the glossed badge
    // picture would put the digit's upper half on a light band).
    const TableRect& level = kAvatar.level;
    const int ll = static_cast<int>(ax + level.l), lt = static_cast<int>(ay + level.t);
    const int lr = static_cast<int>(ax + level.r), lb = static_cast<int>(ay + level.b);
    if (GLSurface* s = GLSurface::InstanceIfAny())
      s->DrawRoundRect(ll, lt, lr, lb, 10, 12, 1.0f, 0.02f, 0.33f, 0.6f, 1.0f, 0.64f, 0.93f, 0.93f, 1.0f);
    char text[24];
    // Shows the stored level plus one, widened first so the addition cannot overflow.
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(Profile32(pl, kProfileLevel)) + 1);
    LabelBox(text, ll, lt, lr, lb, 18, kCentred, kWhite);
    DrawReaction(v, seat, ax, ay);
    // During a round every seat draws its shown copy's melds and hand; after the round only the
    // own hand is drawn, from the model.
    if (state == 2) {
      // In knock mode the staged copy of each seat is what the player sees.
      GameVXPlayer* shown = Shown(seat);
      DrawMelds(v, seat, shown, rel);
      if (rel == 0) DrawOwnHand(v, shown);
      else DrawOtherHand(v, shown, rel, ax, ay);
    } else if (state > 2 && rel == 0) {
      DrawOwnHand(v, pl);
    }
    // Before the round each seat shows its ready plate, with message 186 for the host and 187 for
    // the others.
    if (state < 2) {
      const SeatPlacement& sp = v.place.seats[rel];
      const float rx = sp.ready_absolute ? sp.ready.x : ax + sp.ready.x;
      const float ry = sp.ready_absolute ? sp.ready.y : ay + sp.ready.y;
      // The host's plate is lit like a ready player's: the host starts the game, and
      // the grey plate would read as an unready (or disabled) seat.
      const bool lit = pl->seat.Ready() == 1 || seat == m_model.turn.HostSeat();
      if (GLTexture* ready = Art(kReady)) ready->Draw(lit ? 0 : 1, rx, ry, 1);
      // On the plate's body under its gloss band.
      Label(LangMessage(seat == m_model.turn.HostSeat() ? 186 : 187), rx, ry + kPlateBodyDrop, 18, kCentred, kWhite);
    }
  }
}

// ---------------------------------------------------------------- centre

void TableView::DrawCentre(uint32_t now) {
  // On the square table the centre plate takes frame 1 for table colour 1, else frame 0.
  const int lay = m_layout;
  const TableLayoutPlacement& place = Placement();
  if (lay == 0) {
    if (GLTexture* t = Art(kCom1)) t->Draw(0, place.centre_plate.x, place.centre_plate.y, 0);
  } else if (GLTexture* t = Art(kCom2)) {
    const int colour = GameSharedData::Instance()->m_table_color_index;
    t->Draw(colour == 1 ? 1 : 0, place.centre_plate.x, place.centre_plate.y, 0);
  }
  // The direction arrow takes frame 1 when the direction is 0.
  DrawScaled(Art(kDirection), m_model.turn.Direction() == 0 ? 1 : 0, place.direction_x, place.direction_y, 0.4f, 1);

  // The stock.
  GLTexture* cards = Art(kCard);
  const TablePoint so = StockOrigin(lay);
  // The count left is clamped to 0..52. The stack has one back per three cards plus one, each a
  // unit higher: 52 left gives 18 backs, 2 left gives 1. With none left, only the empty stock's
  // picture is drawn.
  const int64_t left = 52 - static_cast<int64_t>(m_model.stock_used);  // any count from the wire
  const int remaining = left < 0 ? 0 : (left > 52 ? 52 : static_cast<int>(left));
  if (remaining == 0) {
    if (GLTexture* empty = Art(kCardBack)) empty->Draw(0, so.x, so.y, 0);
  } else if (cards) {
    const int backs = remaining / 3 + 1;
    for (int k = 0; k < backs; ++k) g_cards.Add(kStockBack, so.x, so.y - k, kTableCardW, kTableCardH, 1, 1, 1, 1);
    g_cards.Flush();
    if (!dealing) {
      char text[8];
      std::snprintf(text, sizeof(text), "%d", remaining);
      // On a dark pill: the card backs' emblem under it is yellow too.
      const float cy = so.y - (backs - 1) + 56.0f;
      if (GLSurface* s = GLSurface::InstanceIfAny())
        s->DrawRoundRect(static_cast<int>(so.x + 12), static_cast<int>(cy - 15), static_cast<int>(so.x + 58),
                         static_cast<int>(cy + 15), 12, 12, 1.0f, 0.08f, 0.06f, 0.05f, 0.85f, 0.08f, 0.06f, 0.05f, 0.85f);
      Label(text, so.x + 35, cy, 26, kCentred, kStockYellow);
    }
  }

  // The pile, bottom card first.
  SeatView v{*this, m_model, place, m_ring, m_anis, m_drawn_cards, now, lay, m_model.room.TableState(), 1.0f};
  m_source.Pointer(&v.pointer_x, &v.pointer_y);
  const GameVXCardDeck* staged_pile = m_source.StagedPile();
  const GameVXCardDeck& shown = staged_pile ? *staged_pile : m_model.pile;
  const TablePoint po = PileOrigin(lay);
  const int n = shown.count;
  const float step = PileStep(po.x, n);
  for (int i = 0; i < n; ++i) {
    VXType_card* c = shown.At(i);
    if (!c) continue;
    const float x = po.x + step * static_cast<float>(i);
    const float y = po.y - (c->selected ? 20.0f : 0.0f);
    // Each pile card's rectangle is one step wide and the top card's is whole, so only a card's
    // visible part is hit; selected cards lie 20 higher.
    StoreRect(c, x, y, x + (i == n - 1 ? kTableCardW : step), y + kTableCardH);
    const bool hover = Contains(c, v.pointer_x, v.pointer_y);
    // While dealing, a pile card appears at its anim_time and fades in over kSlideMs, without glow
    // or outline.
    if (dealing) {
      if (c->anim_time == 0 || InFuture(c->anim_time, now)) continue;
      g_cards.Add(CardFrame(c->code), x, y, kTableCardW, kTableCardH, 1, 1, hover ? 0.0f : 1.0f,
                  Clamp01(static_cast<float>(now - c->anim_time) / kSlideMs));
      ++m_drawn_cards;
      continue;
    }
    // The card that ended the round lies turned 45 degrees over a rotated glow, enlarged to 89 x
    // 116 and face down until revealed. During its first 250 ms a ring grows from 1 to 7 times its
    // size and fades, yellow when end_kind is 1 or more.
    if (m_model.last_throw.active && i == n - 1 && c->code == m_model.last_throw.card) {
      // The round-ending card lies turned across the pile.
      g_cards.Flush();
      if (GLTexture* glow = SharedImageByName("effect_card_light.png")) {
        glow->m_rotation = 45.0f;
        DrawSized(glow, 0, x - 10 + 44.5f, y - 10 + 58.0f, 108, 136, 1);
        glow->m_rotation = 0.0f;
      }
      if (cards) {
        cards->m_rotation = 45.0f;
        DrawSized(cards, m_model.last_throw.revealed ? CardFrame(c->code) : kFaceDown, x - 10, y - 10, 89, 116);
        cards->m_rotation = 0.0f;
        ++m_drawn_cards;
      }
      const uint32_t age = now - c->anim_time;
      if (GLTexture* ring = SharedImageByName("effect_card_light3.png"); ring && !InFuture(c->anim_time, now) && age < 250) {
        const float t = static_cast<float>(age) / 250.0f;
        const bool yellow = m_model.last_throw.end_kind >= 1;
        ring->SetColor(1, 1, yellow ? 0.0f : 1.0f, 1.0f - t);
        DrawScaled(ring, 0, x + 35.55f, y + 45.05f, 1.0f + 6.0f * t, 1);
        ring->SetColor(1, 1, 1, 1);
      }
      continue;
    }
    DrawTableCard(v, c, x, y, kTableCardW, kTableCardH, 1, 1, hover ? 0.0f : 1.0f);
  }
  g_cards.Flush();
  if (m_anis && m_anis->sweat) m_anis->sweat->Draw();

  // The bobbing coin over the stock, and the mission value.
  if (m_anis && m_anis->gold_coin[lay] && m_anis->gold_coin[lay]->IsPlaying()) {
    if (GLTexture* shadow = Art(kGoldShadow)) shadow->Draw(0, place.coin_shadow.x, place.coin_shadow.y, 0);
    m_anis->gold_coin[lay]->Draw();
  }
  const int32_t mission = m_model.turn.Mission();
  // Only missions of 75, 100 and 125 have a badge (frames 0 to 2).
  const int mframe = mission == 75 ? 0 : mission == 100 ? 1 : mission == 125 ? 2 : -1;
  if (mframe >= 0)
    if (GLTexture* t = Art(kMission)) t->Draw(mframe, place.mission.x, place.mission.y, 0);
}

// ---------------------------------------------------------------- header and waiting

void TableView::DrawHeaderAndWaiting(uint32_t now) {
  // The stake ("50P") is the 8-byte value at byte 48 of the room's raw record. Off tournaments
  // this draws the stake plate and, while waiting (state 1), the rules panel, whose values need
  // the host's seat taken. A tournament not yet started (status under 6, kind under 2) shows the
  // minutes to its start instead.
  const bool tournament_table = m_model.tournament.TournamentId() >= 1;
  int64_t fifty = 0;
  std::memcpy(&fifty, m_model.room.raw + 48, 8);
  char text[96];
  if (!tournament_table) {
    const TableScreenPlacement& sp = kTableScreen;
    if (GLTexture* t = Art(kLocBg)) t->Draw(0, sp.stake_plate.x, sp.stake_plate.y, 1);
    std::snprintf(text, sizeof(text), "50P=%s", FormatAmountShort(fifty).c_str());
    Label(text, sp.stake_text.x, sp.stake_text.y, 18, kCentred, kWhite);
    if (m_model.room.TableState() == 1) {
      if (GLTexture* t = Art(kPopupRoom)) t->Draw(0, sp.rules_panel.x, sp.rules_panel.y, 0);
      const int host = m_model.turn.HostSeat();
      const GameVXPlayer* host_player = m_model.Player(host);
      if (host_player) {
        const float* xs = sp.rules_x;
        const float values_y = sp.rules_values_y;
        const char* heads[4] = {"50P", "Time", "Rule", "Direction"};
        for (int i = 0; i < 4; ++i) Label(heads[i], xs[i], sp.rules_heads_y, 20, kCentred, kNavy);
        // The panel is cream: its values are dark like its heads.
        Label(FormatAmountShort(fifty).c_str(), xs[0], values_y, 20, kCentred, kRulesValue);
        const Text secs = Fmt(LangMessage(207), m_model.room.TurnSeconds());
        Label(secs.s, xs[1], values_y, 20, kCentred, kRulesValue);
        if (m_model.room.GameType() == 0) {
          Label(LangMessage(208), xs[2], values_y, 20, kCentred, kRulesValue);
        } else {
          const Text rule = Fmt(LangMessage(209), FormatNumber(m_model.room.PointTarget()).c_str());
          Label(rule.s, xs[2], values_y, 20, kCentred, kRulesValue);
        }
        DrawScaled(Art(kDirection), m_model.turn.Direction() == 0 ? 1 : 0, sp.rules_direction.x, sp.rules_direction.y,
                   0.4f, 1);
      }
      Label(LangMessage(184), sp.rules_title.x, sp.rules_title.y, 20, kCentred, kRulesValue);
      if (GLTexture* t = Art(k3dBg)) t->Draw(0, sp.rules_badge.x, sp.rules_badge.y, 0);
      // The countdown picture once the table is about to start by itself.
      bool soon = false;
      if (host_player) {
        int others = 0;
        bool all_ready = true;
        for (int s = 0; s < kSeats; ++s) {
          if (s == host || !m_model.Player(s)) continue;
          ++others;
          all_ready = all_ready && m_model.Player(s)->seat.Ready() == 1;
        }
        const uint32_t start = host_player->seat.TurnStart();
        const uint32_t elapsed = InFuture(start, now) ? 0 : now - start;
        // Soon means at least three other seats are all ready and the host's start lies 5 to 15
        // seconds back, with under 10 of the 15 seconds left: 7000 ms gone leaves 8000.
        soon = all_ready && others >= 3 && elapsed < 15000 && 15000 - elapsed < 10000;
      }
      if (GLTexture* t = Art(soon ? kWait2 : kWait1)) t->Draw(-1, sp.waiting_sign.x, sp.waiting_sign.y, 0);
    }
  } else if (m_model.tournament.Status() < 6 && m_model.tournament.Kind() < 2) {
    const TablePoint plate = kTableScreen.tournament_wait_plate, at = kTableScreen.tournament_wait_text;
    if (GLTexture* t = Art(kAlert)) t->Draw(0, plate.x, plate.y, 0);
    int32_t start_seconds = m_model.tournament.Get(112);
    const int64_t left = static_cast<int64_t>(start_seconds) - static_cast<int64_t>(std::time(nullptr));
    // Only the minutes within the hour are shown: 3900 seconds left gives (3900 % 3600) / 60 = 5.
    // Under one minute shows message 178.
    const int64_t minutes = left > 0 ? (left % 3600) / 60 : 0;
    if (minutes < 1) Label(LangMessage(178), at.x, at.y, 28, kCentred, kWhite);
    else {
      const Text s = Fmt(LangMessage(179), static_cast<int>(minutes));
      Label(s.s, at.x, at.y, 28, kCentred, kWhite);
    }
  }
}

// Drawn only for tournament tables. Before the start (status under 6) it counts down as H:MM:SS to
// Get(112), taken as seconds of the epoch; e.g. 3725 gives 1:02:05, drawn digit by digit. Later,
// "<n>Round" shows once progress Get(40) reaches 2; below that the text stays empty and nothing is
// drawn.
void TableView::DrawTournamentClock() {
  if (m_model.tournament.TournamentId() < 1) return;
  if (GLTexture* plate = SharedImageByName("view_tm_notify.png")) plate->Draw(1, 0, 0, 0);
  char text[32] = {};
  const TablePoint at = kTableScreen.clock_text;
  if (m_model.tournament.Status() < 6) {
    const int64_t left = static_cast<int64_t>(m_model.tournament.Get(112)) - static_cast<int64_t>(std::time(nullptr));
    const int64_t s = left > 0 ? left : 0;
    std::snprintf(text, sizeof(text), "%d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60),
                  static_cast<int>(s % 60));
    if (GLFont* font = Font()) {
      font->SetFaceSize(20);
      const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
      font->DrawTicking(text, kCentred, GLTextBox{x, y, x, y}, kWhite);
    }
    return;
  } else if (m_model.progress.Get(40) >= 2) {
    std::snprintf(text, sizeof(text), "%dRound", m_model.progress.Shown());
  }
  Label(text, at.x, at.y, 20, kCentred, kWhite);
}

// ---------------------------------------------------------------- balloons, badges, panels

void TableView::DrawBalloonsAndBadges(uint32_t now) {
  // For each seated player: the chat bubble while its text is under kChatMs old, and the wins
  // badge when status is above 0. The bubble's alpha is 0.5 at age 150 (fading in) and at 9850
  // (fading out).
  GLFont* font = Font();
  for (int seat = 0; seat < kSeats; ++seat) {
    const GameVXPlayer* pl = m_model.Player(seat);
    if (!pl) continue;
    const TablePoint a = SeatAnchor(0, seat);
    if (chat_text[seat][0] && chat_time[seat] != 0 && !InFuture(chat_time[seat], now) &&
        now - chat_time[seat] < kChatMs && font) {
      const uint32_t age = now - chat_time[seat];
      float alpha = 1.0f;
      if (age < 300) alpha = age / 300.0f;
      else if (age > kChatMs - 300) alpha = (kChatMs - age) / 300.0f;
      char text[256];
      const size_t n = strnlen(chat_text[seat], sizeof(chat_text[seat]) - 1);
      std::memcpy(text, chat_text[seat], n);
      text[n] = 0;
      font->SetFaceSize(18);
      const GLTextBox m = font->MeasureText(text);
      // The bubble is the measured text plus bubble_pad on every side, centred on the avatar's
      // bubble point.
      const float w = static_cast<float>(m.right - m.left), h = static_cast<float>(m.bottom - m.top);
      const float cx = a.x + kAvatar.bubble.x, cy = a.y + kAvatar.bubble.y, pad = kAvatar.bubble_pad;
      const int l = static_cast<int>(cx - w / 2 - pad), t = static_cast<int>(cy - h / 2 - pad);
      const int r = static_cast<int>(cx + w / 2 + pad), b = static_cast<int>(cy + h / 2 + pad);
      if (GLSurface* s = GLSurface::InstanceIfAny())
        s->DrawRoundRect(l, t, r, b, 8, 24, 1.0f, 1, 1, 0, alpha, 1, 1, 1, alpha);
      const float grey[4] = {0.196f, 0.196f, 0.196f, alpha};
      font->DrawTextAt(cx, cy, text, kCentred, grey);
    }
    if (pl->status > 0) DrawWinsBadge(pl->status, a.x + kAvatar.wins_badge.x, a.y + kAvatar.wins_badge.y, 1.0f);
  }
}

// The value is capped at 99. Under 10 one digit is drawn, else the tens and the units (12 gives 1
// and 2). Digit offsets scale with `scale`, and the digits are drawn at 0.9 times it.
void TableView::DrawWinsBadge(int32_t status, float x, float y, float scale) {
  if (GLTexture* badge = Art(kWins)) DrawScaled(badge, -1, x, y, scale, 0);
  GLTexture* digits = SharedImageByName("number_s.png");
  if (!digits) return;
  const int value = status > 99 ? 99 : status;  // two digits fit the badge
  const WinsBadgeDigits& d = kWinsDigits;
  const float dx = x + d.origin.x, dy = y + d.origin.y;
  if (value < 10) {
    DrawScaled(digits, value, dx + d.one.x * scale, dy + d.one.y * scale, d.scale * scale, 0);
  } else {
    DrawScaled(digits, value / 10, dx + d.tens.x * scale, dy + d.tens.y * scale, d.scale * scale, 0);
    DrawScaled(digits, value % 10, dx + d.units.x * scale, dy + d.units.y * scale, d.scale * scale, 0);
  }
}

// Panel 1 is drawn inside the screen transition, with progress over kPanelMs from its opening or
// the start of its closing. Each seated player's plate shows the hand and picked-up cards, the
// event icons and the point lines; tournament tables add the place plate.
void TableView::DrawResultPanel(uint32_t now) {
  if (panel_state[1] == 0) return;
  GLWindowScreen* screen = GLWindowScreen::Instance();
  screen->BeginTransition(static_cast<float>(now - panel_time[1]) / kPanelMs, 0, 30, panel_state[1] == 2, 0.0f);
  GLTexture* cards = Art(kCard);
  GLTexture* icons = Art(kSpoint);
  const bool tournament_table = m_model.tournament.TournamentId() >= 1;
  for (int seat = 0; seat < kSeats; ++seat) {
    GameVXPlayer* pl = m_model.Player(seat);
    if (!pl) continue;
    const TablePoint c = SeatAnchor(2, seat);
    const float cx = c.x, cy = c.y;
    const ResultPlatePlacement& plate = kResultPlate;
    if (GLTexture* bg = Art(kResult1)) bg->Draw(0, cx, cy, 0);
    if (cards) {
      const GameVXCardDeck* rows[2] = {&pl->hand, &pl->pickup};
      for (int r = 0; r < 2; ++r) {
        const int n = rows[r]->count;
        // More than 16 cards close into 252 units: 22 cards give steps of 252 / 21 = 12.
        const float step = n > 16 ? plate.cards_span / static_cast<float>(n - 1) : plate.card_step;
        const TablePoint row = plate.card_rows[r];
        for (int i = 0; i < n; ++i) {
          const VXType_card* card = rows[r]->At(i);
          if (!card) continue;
          g_cards.Add(CardFrame(card->code), cx + row.x + step * i, cy + row.y, kSmallCardW, kSmallCardH, 1, 1, 1,
                      1);
          ++m_drawn_cards;
        }
      }
      g_cards.Flush();
    }
    // The round's events, one icon per count; counts from the wire are capped so the row
    // stays on its plate.
    const VXType_seat_state& s = pl->seat;
    struct Icon {
      int frame;
      bool mission;
    };
    Icon list[kMaxResultIcons];
    int k = 0;
    auto push = [&](int count, int frame, bool mission) {
      for (int i = 0; i < count && k < kMaxResultIcons; ++i) list[k++] = Icon{frame, mission};
    };
    // Icon order: second counters 6 down to 0 (frames 17 to 11), mission cards (counter 10),
    // counters 9, 8, 7 and 4, counter 0 only when there was no mission card, then 3, 2 and 1. Each
    // count pushes that many icons, at most 24 in all.
    for (int j = 6; j >= 0; --j) push(s.SecondCounter(j), 11 + j, false);
    push(s.FirstCounter(10), 0, true);
    for (int j : {9, 8, 7, 4}) push(s.FirstCounter(j), j, false);
    if (s.FirstCounter(10) < 1) push(s.FirstCounter(0), 0, false);
    for (int j : {3, 2, 1}) push(s.FirstCounter(j), j, false);
    // More than four icons close into 210 units: 8 icons come 30 apart.
    const float istep = k > 4 ? plate.icons_span / static_cast<float>(k - 1) : plate.icon_step;
    const int32_t mission = m_model.turn.Mission();
    // Missions other than 100 and 125 show frame 0.
    const int mframe = mission == 100 ? 1 : mission == 125 ? 2 : 0;
    for (int i = 0; i < k; ++i) {
      const float x = cx + plate.icons.x + istep * i;
      if (list[i].mission) {
        if (GLTexture* m = Art(kMission)) m->Draw(mframe, x, cy + plate.icons.y, 0);
      } else if (icons) {
        icons->Draw(list[i].frame, x, cy + plate.icons.y, 0);
      }
    }
    char text[32];
    std::snprintf(text, sizeof(text), "-%d", s.MinusPoints());
    const float right = cx + plate.points_right;
    Label(text, right, cy + plate.minus_y, 22, GLFont::kAlignRight | GLFont::kAlignVCentre, kMinusRed);
    std::snprintf(text, sizeof(text), "+%d", s.PlusPoints());
    Label(text, right, cy + plate.plus_y, 22, GLFont::kAlignRight | GLFont::kAlignVCentre, kPlusGreen);
    const int32_t total = m_model.result_total[seat];
    // Totals of 1 or more get a plus sign; 0 and below show as they are.
    std::snprintf(text, sizeof(text), total < 1 ? "%d" : "+%d", total);
    Label(text, right, cy + plate.total_y, 24, GLFont::kAlignRight | GLFont::kAlignVCentre, kYellow);
    // With a single round, place 0 gets the lit plate and the others the grey one with their place
    // (pos + 1). With more rounds, a seat that advances (place 0, or for kind 2 and up a place
    // under AdvancePlaces) gets the lit plate and the next round.
    if (tournament_table) {
      const TablePoint a = SeatAnchor(0, seat);
      const int pos = m_model.result_rank[seat];
      const bool one_round = m_model.progress.Rounds() <= 1;
      const bool advances = pos == 0 || (m_model.tournament.Kind() >= 2 && pos >= 0 && pos < m_model.progress.AdvancePlaces());
      GLTexture* plate = Art(kReady);
      const TableRect& tp = kAvatar.tournament_plate;
      const float px = a.x + tp.l, py = a.y + tp.t;
      const int pw = static_cast<int>(tp.r - tp.l), ph = static_cast<int>(tp.b - tp.t);
      if (one_round) {
        DrawSized(plate, pos == 0 ? 0 : 1, px, py, pw, ph);
        if (pos > 0 && pos < kSeats) {
          const Text t = Fmt(LangMessage(189), pos + 1);
          LabelBox(t.s, static_cast<int>(px), static_cast<int>(py), static_cast<int>(px + pw),
                   static_cast<int>(py + ph), 20, kCentred, kWhite);
        }
      } else {
        DrawSized(plate, advances ? 0 : 1, px, py, pw, ph);
        if (advances) {
          const Text t = Fmt(LangMessage(190), NextRound(m_model.progress.Shown()));
          LabelBox(t.s, static_cast<int>(px), static_cast<int>(py), static_cast<int>(px + pw),
                   static_cast<int>(py + ph), 20, kCentred, kWhite);
        }
      }
      // The own seat's note appears only when it advances and more than one round remains after
      // the round shown.
      if (seat == m_model.my_seat && advances && static_cast<int64_t>(m_model.progress.Rounds()) - m_model.progress.Shown() > 1) {
        const AdvanceNotePlacement& note = kAdvanceNote;
        if (GLTexture* pop = SharedImageByName("popup_s.png")) pop->Draw(0, note.plate.x, note.plate.y, 0);
        if (GLTexture* guide = SharedImageByName("guide_characters.png")) guide->Draw(3, note.guide.x, note.guide.y, 0);
        const Text t = pos == 0 ? Fmt("%s", LangMessage(188)) : Fmt(LangMessage(190), NextRound(m_model.progress.Shown()));
        Label(t.s, note.lines[0].x, note.lines[0].y, 25, kCentred, kNavy);
        Label(LangMessage(192), note.lines[1].x, note.lines[1].y, 25, kCentred, kNavy);
      }
    }
  }
  screen->EndTransition();
}

// Panel 2. The half-black shade is drawn before the transition begins, so only the panel moves.
// Rows follow result_order, one row_pitch apart. The star bursts come after the transition ends,
// and only off tournaments.
void TableView::DrawRankingPanel(uint32_t now) {
  if (panel_state[2] == 0) return;
  GLWindowScreen* screen = GLWindowScreen::Instance();
  GLSurface* surface = GLSurface::InstanceIfAny();
  if (surface) surface->FillRect(0, 0, 0, 1280, 720, 0, 0, 0, 0.5f, 0, 0, 0, 0);
  screen->BeginTransition(static_cast<float>(now - panel_time[2]) / kPanelMs, 0, 30, panel_state[2] == 2, 0.0f);
  const RankingPanelPlacement& panel = kRankingPanel;
  if (GLTexture* t = SharedImageByName("popup_big.png")) t->Draw(0, panel.popup.x, panel.popup.y, 0);
  if (GLTexture* t = Art(kResult2)) t->Draw(0, panel.plate.x, panel.plate.y, 0);
  const TableRect& box = panel.own_chips_box;
  if (surface)
    surface->DrawRoundRect(static_cast<int>(box.l), static_cast<int>(box.t), static_cast<int>(box.r),
                           static_cast<int>(box.b), 12, 24, 1.0f, 0, 0.18f, 0.3f, 1, 1, 1, 1, 1);
  const GameVXPlayer* own = m_model.MyPlayer();
  // The own chips come from the seated player, else from the shared data.
  int64_t chips = own ? own->Chips() : GameSharedData::Instance()->Chips();
  Label(FormatNumber(chips).c_str(), panel.own_chips.x, panel.own_chips.y, 26, GLFont::kAlignRight | GLFont::kAlignVCentre,
        kWhite);
  // The ranking plate is dark navy: its texts are light.
  Label(LangMessage(193), panel.title.x, panel.title.y, 30, kCentred, kWhite);
  int64_t fifty = 0;
  std::memcpy(&fifty, m_model.room.raw + 48, 8);
  const Text value = Fmt("50p = %s chip", FormatNumber(fifty).c_str());
  Label(value.s, panel.stake.x, panel.stake.y, 22, kCentred, kPaleBlue);
  for (int i = 0; i < 4; ++i) Label(LangMessage(196 + i), panel.heads_x[i], panel.heads_y, 18, kCentred, kWhite);
  for (int r = 0; r < kSeats; ++r) {
    const int seat = m_model.result_order[r];
    GameVXPlayer* pl = m_model.Player(seat);  // checks the index
    if (!pl) continue;
    const float dy = panel.row_pitch * static_cast<float>(r);
    char rank[8];
    std::snprintf(rank, sizeof(rank), "%d", r + 1);
    Label(rank, panel.rank.x, panel.rank.y + dy, 30, kCentred, kWhite);
    if (seat == m_model.my_seat)
      if (GLTexture* t = Art(kResultMy)) t->Draw(0, panel.own_row.x, panel.own_row.y + dy, 0);
    DrawAvatarOf(pl, panel.avatar.x, panel.avatar.y + dy, 80);
    // Each row gets a SeatView for DrawCharacter, which also steps that seat's character frame.
    SeatView v{*this, m_model, Placement(), m_ring, m_anis, m_drawn_cards, now, m_layout, m_model.room.TableState(), 1.0f};
    DrawCharacter(v, seat, pl, 0, 0, panel.character.x, panel.character.y + dy, 0.8f);
    if (pl->status > 0) DrawWinsBadge(pl->status, panel.badge.x, panel.badge.y + dy, 0.6f);
    char name[51];
    const size_t n = strnlen(reinterpret_cast<const char*>(pl->profile + kProfileName), 50);
    std::memcpy(name, pl->profile + kProfileName, n);
    name[n] = 0;
    Label(name, panel.name.x, panel.name.y + dy, 26, GLFont::kAlignVCentre, kWhite);
    Label(FormatNumber(pl->seat.Points()).c_str(), panel.points.x, panel.points.y + dy, 26, GLFont::kAlignVCentre,
          kWhite);
    const int64_t settled = pl->seat.Settlement();
    // Settled chips below 0 show light red, the rest gold.
    Label(FormatNumber(settled).c_str(), panel.chips.x, panel.chips.y + dy, 26,
          GLFont::kAlignRight | GLFont::kAlignVCentre, settled < 0 ? kChipRed : kChipGold);
  }
  screen->EndTransition();
  if (m_model.tournament.TournamentId() < 1 && m_anis) {
    for (int i = 0; i < 2; ++i) m_anis->ranking_fx[i].Draw(panel.stars[i].x, panel.stars[i].y);
  }
}

// Plays 32 frames at 100 ms each (age 1450 gives frame 14), holds the last from 3200 ms and fades
// it out over the 500 ms to 3700. At 3700, or when the winner's seat is empty, the banner ends; a
// missing picture or a start still in the future only skips the frame.
void TableView::DrawWinnerBanner(uint32_t now) {
  if (!winner_active) return;
  GLTexture* t = Art(kWinner);
  const GameVXPlayer* pl = m_model.Player(winner_seat);
  const uint32_t age = now - winner_start;
  if (!t || !pl || InFuture(winner_start, now) || age >= 3700) {
    winner_active = age >= 3700 || !pl ? 0 : winner_active;
    return;
  }
  const TablePoint a = SeatAnchor(0, winner_seat);
  const int frame = age < 3200 ? static_cast<int>(age / 100) : 31;
  const float alpha = age < 3200 ? 1.0f : 1.0f - (age - 3200) / 500.0f;
  DrawAlpha(t, frame, a.x + kAvatar.winner_banner.x, a.y + kAvatar.winner_banner.y, alpha);
}

// ---------------------------------------------------------------- the frame

void TableView::DrawBackground() {
  // The felt and the desk are painted through m_felt, keyed on the two texture pointers. The
  // animated patch is then drawn again (felt, animation, desk) inside a scissor round its
  // rectangle, keeping the layers' order. When m_felt cannot keep a layer, all three are drawn
  // directly every frame.
  const GameSharedData* data = GameSharedData::Instance();
  const bool second_colour = data->m_table_color_index != 0;
  GLTexture* felt = nullptr;
  GLTexture* desk = nullptr;
  GLTexture* ani = nullptr;
  float ani_x = 0, ani_y = 0;
  if (m_layout == 0) {
    felt = Art(second_colour ? kBg12 : kBg11);
    ani = Art(second_colour ? kBgAni2 : kBgAni1);
    ani_x = kTableScreen.desk_animation[second_colour ? 1 : 0].x;
    ani_y = kTableScreen.desk_animation[second_colour ? 1 : 0].y;
    desk = Art(kDesk);
  } else {
    felt = Art(second_colour ? kBg22 : kBg21);
  }
  // The felt and the desk are kept painted; the felt's animation lies between them, so
  // its rectangle is painted again in the same order over the kept layer.
  auto paint = [felt, desk] {
    if (felt) felt->Draw(0, 0, 0, 0);
    if (desk) desk->Draw(0, kTableScreen.desk.x, kTableScreen.desk.y, 0);
  };
  if (ani && !m_felt.CanKeep()) {
    if (felt) felt->Draw(0, 0, 0, 0);
    ani->Draw(-1, ani_x, ani_y, 0);
    if (desk) desk->Draw(0, kTableScreen.desk.x, kTableScreen.desk.y, 0);
    return;
  }
  const uint64_t key = reinterpret_cast<uintptr_t>(felt) * 31u + reinterpret_cast<uintptr_t>(desk);
  m_felt.Draw(key, paint);
  if (!ani) return;
  const GLScreen* screen = GLWindowScreen::Instance();
  // The scissor is the patch in physical pixels, widened by one on each side against rounding; GL
  // counts the scissor's y from the bottom, hence height - bottom.
  const int x0 = static_cast<int>(std::floor(ani_x * screen->m_scale_x)) - 1;
  const int x1 = static_cast<int>(std::ceil((ani_x + ani->FrameWidth() * ani->m_scale_x) * screen->m_scale_x)) + 1;
  const int top = static_cast<int>(std::floor(ani_y * screen->m_scale_y)) - 1;
  const int bottom = static_cast<int>(std::ceil((ani_y + ani->FrameHeight() * ani->m_scale_y) * screen->m_scale_y)) + 1;
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, screen->m_physical_height - bottom, x1 - x0, bottom - top);
  if (felt) felt->Draw(0, 0, 0, 0);
  ani->Draw(-1, ani_x, ani_y, 0);
  if (desk) desk->Draw(0, kTableScreen.desk.x, kTableScreen.desk.y, 0);
  glDisable(GL_SCISSOR_TEST);
}

// Drawn only during a round and for a taken seat; on the wide desk the own seat's turn shows no
// band. A back width of 0 draws both pictures at their own size, else stretched to the given
// sizes.
void TableView::DrawTurnIndicator() {
  const int turn_seat = m_model.turn.TurnSeat();
  if (m_model.room.TableState() != 2 || !m_model.Player(turn_seat) || (m_layout == 0 && turn_seat == m_model.my_seat))
    return;
  const TablePoint d = SeatAnchor(3, turn_seat);
  const TurnIndicatorPlacement& ti = Placement().turn_indicator;
  const float gx = d.x + ti.glow.x, gy = d.y + ti.glow.y;
  if (ti.back_w <= 0) {
    if (GLTexture* t = Art(kTurnBg)) t->Draw(0, d.x, d.y, 0);
    if (GLTexture* t = Art(kTurnAni)) t->Draw(-1, gx, gy, 0);
  } else {
    DrawSized(Art(kTurnBg), 0, d.x, d.y, static_cast<int>(ti.back_w), static_cast<int>(ti.back_h));
    DrawSized(Art(kTurnAni), -1, gx, gy, static_cast<int>(ti.glow_w), static_cast<int>(ti.glow_h));
  }
}

// While the card-change button shows, its caption lines show too, with the profile's remaining
// changes in message 78.
void TableView::DrawWidgets(uint32_t now) {
  // The table's own widgets (the waiting, action and choice buttons are drawn by their
  // steps).
  if (EventCtrlGroup* table = m_controls.table) {
    for (int i = 0; i < table->GetCount(); ++i) {
      ZBEventCtrl* c = table->GetAt(i);
      if (c && !c->m_hidden) c->Draw();
    }
  }
  // The card-change button's caption.
  if (m_controls.change && !m_controls.change->m_hidden) {
    Label(LangMessage(71), kTableScreen.change_caption.x, kTableScreen.change_caption.y, 22, kCentred, kWhite);
    const GameVXPlayer* own = m_model.MyPlayer();
    const int changes = own ? Profile32(own, kProfileCardChanges) : 0;
    const Text t = Fmt(LangMessage(78), changes);
    Label(t.s, kTableScreen.change_count.x, kTableScreen.change_count.y, 22, kCentred, kYellow);
  }
  // The waiting widgets; the start or ready button pulses.
  if (m_model.room.TableState() >= 2) return;
  DrawButton(m_controls.change_room);
  DrawButton(m_controls.exit);
  GLButtonImage* start = m_controls.start;
  GLButtonImage* ready = m_controls.ready;
  // The start button pulses when shown, else the ready button; tournament tables draw it without
  // the pulse.
  GLButtonImage* pulsing = start && !start->m_hidden ? start : (ready && !ready->m_hidden ? ready : nullptr);
  if (pulsing && m_model.tournament.TournamentId() < 1) {
    uint32_t t = now - m_pulse_clock;
    if (t > 1000) {
      m_pulse_clock = now;
      t = 0;
    }
    // p rises from 0 to 1 over 500 ms and falls back over the next 500: at 250 ms it is 0.5,
    // scaling the picture to 1.0 x 0.95. A disabled button shows frame 2 at its own scale.
    const float p = Clamp01(t >= 500 ? 1.0f - (t - 500) / 500.0f : t / 500.0f);
    const TablePoint centre = Placement().pulse_centre;
    const float cx = centre.x, cy = centre.y;
    if (GLTexture* img = pulsing->Image()) {
      const float sx = img->m_scale_x, sy = img->m_scale_y;
      if (pulsing->State() == GLButton::kDisabled) {
        img->SetScale(1.0f, 1.0f);
        img->Draw(2, cx, cy, 1);
      } else {
        img->SetScale(0.95f + 0.1f * p, 0.9f + 0.1f * p);
        img->Draw(pulsing->State() == GLButton::kNormal ? 0 : 1, cx, cy, 1);
      }
      RestoreScale(img, sx, sy);
    }
    // On the plate's body under its gloss band, following the pulse.
    const float body = (GLButtonImage::kGlossBottom + GLButtonImage::kBodyBottom - 1.0f) / 2.0f *
                       static_cast<float>(pulsing->Height()) * (0.9f + 0.1f * p);
    Label(LangMessage(pulsing == start ? 202 : 203), cx, cy + body, 24, kCentred, kWhite);
  } else if (pulsing) {
    DrawButton(pulsing);
  }
}

// Later draws lie on top: winner stars, action stars, the animation sets, single animations, the
// own warnings, then every playing set of the first and the second pairs.
void TableView::DrawAnimations() {
  Animations* a = m_anis;
  if (!a) return;
  if (a->winner_stars.active) a->winner_stars.Draw(a->winner_x, a->winner_y);
  if (a->action_stars.active) a->action_stars.Draw(a->action_x, a->action_y);
  a->sets.DrawAll();
  a->singles.DrawByKey(-1);
  for (GLAnimation* w : a->own_warning)
    if (w && w->IsPlaying()) w->Draw();
  for (auto& pair : a->first)
    for (GLAnimationSet* s : pair)
      if (s && s->IsPlaying()) s->DrawByKey(-1);
  for (auto& pair : a->second)
    for (GLAnimationSet* s : pair)
      if (s && s->IsPlaying()) s->DrawByKey(-1);
}

// Up to three targets, each a seat's meld with its button over it; a target whose seat or meld is
// gone is skipped, button included. Melds of more than four cards close into 60 units: six cards
// step 12.
void TableView::DrawAttachChoice() {
  const TableAttachTarget* targets = nullptr;
  const int count = m_source.AttachTargets(&targets);
  if (count <= 0 || !targets) return;
  const AttachChoicePlacement& choice = kAttachChoice;
  if (GLTexture* t = Art(kPak)) t->Draw(0, choice.plate.x, choice.plate.y, 0);
  GLTexture* cards = Art(kCard);
  const int n_targets = count > 3 ? 3 : count;
  for (int i = 0; i < n_targets; ++i) {
    const GameVXPlayer* pl = m_model.Player(targets[i].seat);
    const int m = targets[i].meld;
    if (!pl || m < 0 || m >= pl->meld_count || m >= GameVXPlayer::kMaxMelds || !pl->melds[m] || !cards) continue;
    const GameVXCardDeck* meld = pl->melds[m];
    const float step = meld->count > 4 ? choice.cards_span / static_cast<float>(meld->count - 1) : choice.card_step;
    for (int j = 0; j < meld->count; ++j) {
      const VXType_card* c = meld->At(j);
      if (!c) continue;
      g_cards.Add(CardFrame(c->code), choice.first_card.x + choice.meld_step * i + step * j, choice.first_card.y,
                  kTableCardW, kTableCardH, 1, 1, 1, 1);
      ++m_drawn_cards;
    }
    g_cards.Flush();
    DrawButton(m_controls.attach_target[i]);
  }
  DrawButton(m_controls.close_choice);
}

// Shown for kAlertMs from alert_time: the plate at 70.6% opacity and the text in red at 78.4%. An
// empty text or time 0 shows nothing.
void TableView::DrawAlert(uint32_t now) {
  if (!alert_text[0] || alert_time == 0 || InFuture(alert_time, now) || now - alert_time >= kAlertMs) return;
  if (GLTexture* t = Art(kAlert)) DrawAlpha(t, 0, kTableScreen.alert_plate.x, kTableScreen.alert_plate.y, 0.706f);
  char text[256];
  const size_t n = strnlen(alert_text, sizeof(alert_text) - 1);
  std::memcpy(text, alert_text, n);
  text[n] = 0;
  const float red[4] = {1, 0, 0, 0.784f};
  Label(text, kTableScreen.alert_text.x, kTableScreen.alert_text.y, 22, kCentred, red);
}

// Each frame's layers follow the call order, bottom to top. The card counter and the batch are
// reset first, and the batch's sheet is the card art. The action panel (panel 0) is drawn inside
// its transition. The knock mode's shade covers everything below whenever the source has a staged
// pile, under the attach choice, clock and alert.
void TableView::Draw() {
  const uint32_t now = GetTickMs();
  m_drawn_cards = 0;
  g_cards.count = 0;
  g_cards.sheet = Art(kCard);
  const int state = m_model.room.TableState();
  // Background, turn indicator, the widgets.
  DrawBackground();
  DrawTurnIndicator();
  DrawWidgets(now);
  // Seats with their melds and hands, then the centre during a round.
  DrawSeats(now);
  if (state == 2) DrawCentre(now);
  // The action panel.
  if (panel_state[0] != 0) {
    GLWindowScreen* screen = GLWindowScreen::Instance();
    screen->BeginTransition(static_cast<float>(now - panel_time[0]) / kPanelMs, 0, 20, panel_state[0] == 2, 0.0f);
    for (GLButtonImage* b : m_controls.action) DrawButton(b);
    screen->EndTransition();
  }
  // The end move's animation, the header and waiting information, the emoticons.
  if (m_anis && m_anis->end_move) m_anis->end_move->Draw();
  DrawHeaderAndWaiting(now);
  if (m_anis)
    for (GLAnimation* e : m_anis->emoticon)
      if (e && e->IsPlaying()) e->Draw();
  // Balloons, badges, result and ranking panels, the winner banner.
  DrawBalloonsAndBadges(now);
  DrawResultPanel(now);
  DrawRankingPanel(now);
  DrawWinnerBanner(now);
  // Particles and the animation managers.
  DrawAnimations();
  // The screen's layers (scenes, the mini-game), the knock-mode shade, the attach
  // choice, the tournament clock and the alert line.
  m_source.DrawOverlays();
  if (m_source.StagedPile())
    if (GLTexture* t = Art(kShot)) t->Draw(0, 0, 0, 0);
  DrawAttachChoice();
  DrawTournamentClock();
  DrawAlert(now);
}

// ---------------------------------------------------------------- life and changes

TableView::TableView(const TableModel& model, ITableViewSource& source) : m_model(model), m_source(source) {}

TableView::~TableView() { FreeArt(); }

// A closing panel (state 2) ends once more than kPanelCloseMs has passed. The result has bit i set
// for each panel that ended, e.g. 2 when panel 1 closed. Then the animations advance.
int TableView::Update(uint32_t now) {
  int closed = 0;
  for (int i = 0; i < kPanels; ++i) {
    if (panel_state[i] == 2 && now - panel_time[i] > kPanelCloseMs) {
      panel_state[i] = 0;
      panel_time[i] = now;
      closed |= 1 << i;
    }
  }
  (void)now;
  Ani_Update();
  return closed;
}

// Opens panel i and restarts its clock; a panel already open stays as it is, and a closing one
// opens again from the start.
void TableView::ShowPanel(int i) {
  if (i < 0 || i >= kPanels || panel_state[i] == 1) return;
  panel_state[i] = 1;
  panel_time[i] = GetTickMs();
}

// Only an open panel starts closing.
void TableView::ClosePanel(int i) {
  if (i < 0 || i >= kPanels || panel_state[i] != 1) return;
  panel_state[i] = 2;
  panel_time[i] = GetTickMs();
}

// Text longer than the seat's buffer is cut and terminated, and the bubble's clock restarts.
void TableView::ShowChat(int seat, const char* text) {
  if (seat < 0 || seat >= kSeats || !text) return;
  const size_t n = strnlen(text, sizeof(chat_text[seat]) - 1);
  std::memcpy(chat_text[seat], text, n);
  chat_text[seat][n] = 0;
  chat_time[seat] = GetTickMs();
}

// Null text stores an empty line, which DrawAlert never shows.
void TableView::ShowAlert(const char* text) {
  const size_t n = text ? strnlen(text, sizeof(alert_text) - 1) : 0;
  if (n) std::memcpy(alert_text, text, n);
  alert_text[n] = 0;
  alert_time = GetTickMs();
}

// Empties the seat's chat, character frames and reaction.
void TableView::ClearSeat(int seat) {
  if (seat < 0 || seat >= kSeats) return;
  chat_text[seat][0] = 0;
  chat_time[seat] = 0;
  seat_fx[seat] = SeatFx();
  reaction[seat] = Reaction();
}

// Flags 2 or 8 clear every seat; the alert and the dealing flag are cleared on every call.
void TableView::Reset(int flags) {
  if ((flags & 2) || (flags & 8))
    for (int s = 0; s < kSeats; ++s) ClearSeat(s);
  alert_text[0] = 0;
  alert_time = 0;
  dealing = 0;
}

// Starts what each model change calls for, all with one `now`.
void TableView::OnChanges(const TableChanges& changes) {
  const uint32_t now = GetTickMs();
  for (const TableChange& c : changes) {
    switch (c.kind) {
      case TableChangeKind::kSeatTaken:
        // A seat taken anew starts its character's frames from now.
        if (c.a == 0 && c.seat >= 0 && c.seat < kSeats) seat_fx[c.seat].frame_time = now;
        break;
      case TableChangeKind::kTableReplaced:
        // Seats the table no longer has lose what was shown of them.
        for (int s = 0; s < kSeats; ++s)
          if (!m_model.Player(s)) ClearSeat(s);
        // The bobbing coin starts when the table is replaced mid-round with no mission set.
        if (m_model.room.TableState() == 2 && m_model.turn.Mission() < 1) Ani_Gold_Coins(true);
        break;
      case TableChangeKind::kChips:
        // The item flies from the attacker to its target (every seat but the own for -1).
        if (c.b < 0) Ani_Attack(c.seat, -1, c.a);
        else if (m_model.Player(c.b)) Ani_Attack(c.seat, c.b, c.a);
        break;
      case TableChangeKind::kSeatReady: Ani_Wait(1); break;
      case TableChangeKind::kTurnStarted:
        if (m_model.Player(c.seat)) Ani_Turn_Indicator();
        break;
      case TableChangeKind::kCardDrawn: Ani_Card_Flight(c.card, c.seat); break;
      case TableChangeKind::kMoveEnded: Ani_End(); break;
      case TableChangeKind::kRoundStarted:
        // The crown and the character frames of the last round's winner end with it.
        Ani_Gold_Coins(false);
        // A new round stops the coin, clears the advance marks and starts the mission card and
        // deal animations.
        for (SeatFx& fx : seat_fx) fx.advance = 0;
        Ani_Mission_Card();
        Ani_Deal();
        break;
      // In tournaments, place 0 and (for kind 2 and up) places under AdvancePlaces are marked to
      // advance, which DrawCharacter shows after the round. The winner seat is always marked, and
      // it gets the crown and banner animations unless the turn record says no crown.
      case TableChangeKind::kResult: {
        if (m_model.In_Tournament()) {
          for (int s = 0; s < kSeats; ++s) {
            const int32_t pos = m_model.result_rank[s];
            if (pos < 0) continue;
            if (pos == 0 || (m_model.tournament.Kind() >= 2 && pos < m_model.progress.AdvancePlaces()))
              seat_fx[s].advance = 1;
          }
        }
        const int32_t winner = c.seat;
        if (winner >= 0 && winner < kSeats) {
          seat_fx[winner].advance = 1;
          if (m_model.Player(winner) && !m_model.turn.NoCrown()) {
            Ani_Crown(winner);
            Ani_Winner(winner);
          }
        }
        break;
      }
      default: break;
    }
  }
}
