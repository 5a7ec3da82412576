#pragma once
// Where the table puts things, as constant data: one placement per table layout (0 the
// wide desk, 1 the square table) with the four seats by relative seat (0 = own seat,
// then round the table), the card fans of the hands, the meld rows, the centre (stock,
// pile, mission) and the panels. The view draws and animates from these rows and the
// input side hit-tests with the same ones, so a layout is changed in one place.
// Coordinates are design units (1280 x 720, y down).

struct TablePoint {
  float x = 0.0f, y = 0.0f;
};

// A rectangle: left, top, right, bottom.
struct TableRect {
  float l, t, r, b;
};

// One seat's places: its anchors (A avatar, B melds, C result plate, D turn indicator)
// and the things drawn around the avatar, as offsets from anchor A.
struct SeatPlacement {
  TablePoint avatar, melds, result, turn;
  // The item icons' row: glow, coin and the two card icons (y shared), absolute for the
  // own seat of the wide desk (`icons_absolute`), else from the avatar.
  bool icons_absolute;
  TablePoint icon_glow, icon_coin;
  float icon_card_x[2], icon_card_y;
  // The name plate (picture and its text box) from the avatar, absolute for the own
  // seat of the wide desk.
  int plate;  // 0 own plate, 1 other seats' plate, 2 the square table's box
  TablePoint plate_at;
  float plate_w, plate_h;
  // The face-down fan of another seat's hand from the avatar (unused for the own seat).
  TablePoint fan;
  // The ready plate before a round: absolute for the own seat, else from the avatar.
  bool ready_absolute;
  TablePoint ready;
};

// A fan of face-up cards in rows (the own hand).
struct HandFan {
  float x, y;        // the first card's top-left
  float step;        // from one card to the next in a row
  int per_row;
  float row_pitch;   // between rows of up to two (closer past two rows)
  // Where a dragged card may go.
  float drag_min_x, drag_max_x, drag_min_y, drag_max_y;
};

// The melds of a seat: a grid from the seat's anchor B.
struct MeldRows {
  int columns;
  float column_step;  // from one meld to the next in a row
  float pitch;        // between rows, closed up past `tight_after` rows
  int tight_after;
};

// The lit band behind the seat in turn, at the seat's anchor D, with its moving glow: at
// their pictures' own size (width 0) or stretched to the sizes given.
struct TurnIndicatorPlacement {
  TablePoint glow;  // the glow from the band's top-left
  float back_w, back_h, glow_w, glow_h;
};

struct TableLayoutPlacement {
  SeatPlacement seats[4];  // by relative seat
  HandFan own_hand;
  MeldRows own_melds;    // the own seat's melds
  MeldRows other_melds;  // every other seat's (and the own seat's on the square table)
  TablePoint stock, pile;
  TablePoint mission;        // the mission value's badge (and the mission card's flight end)
  TablePoint coin, coin_shadow;  // the bobbing coin over the stock and its shadow
  float direction_x, direction_y;  // the play direction's arrow (centred)
  TablePoint centre_plate;   // the plate under the stock and pile
  float waiting_x[3], waiting_y;  // start / ready, change room, exit buttons
  TablePoint pulse_centre;   // the pulsing start or ready button
  TurnIndicatorPlacement turn_indicator;
};

// The wide desk (0) and the square table (1).
inline constexpr TableLayoutPlacement kTablePlacement[2] = {
    {
        {
            {{153, 562}, {263, 438}, {440, 435}, {1280, 62}, true, {151, 501}, {163, 513}, {202, 235}, 511,
             0, {141, 679}, 141, 32, {120, 36}, true, {643, 509}},
            {{158, 34}, {27, 155}, {14, 155}, {5, 61}, false, {-123, 30}, {-111, 42}, {-72, -39}, 40,
             1, {-125, 85}, 188, 32, {120, 36}, false, {55, 161}},
            {{582, 34}, {451, 155}, {440, 155}, {430, 61}, false, {-123, 30}, {-111, 42}, {-72, -39}, 40,
             1, {-125, 85}, 188, 32, {120, 36}, false, {55, 161}},
            {{1006, 34}, {875, 155}, {864, 155}, {855, 61}, false, {-123, 30}, {-111, 42}, {-72, -39}, 40,
             1, {-125, 85}, 188, 32, {120, 36}, false, {55, 161}},
        },
        {295, 577, 56, 14, 70, 290, 1050, 550, 698},
        {6, 127, 54, 2},
        {3, 127, 55, 3},
        {275, 330},
        {420, 330},
        {348.9f, 330.1f},
        {341, 330},
        {354, 402},
        987, 375,
        {237, 320},
        {333, 593, 853}, 605,
        {450.5f, 645.5f},
        {{-13, -13}, 0, 0, 0, 0},
    },
    {
        {
            {{83, 309}, {241, 341}, {229, 287}, {220, 332}, false, {-6, 109}, {6, 121}, {45, 78}, 121,
             2, {-24, 92}, 158, 28, {-28, 162}, true, {643, 509}},
            {{83, 54}, {241, 22}, {229, 27}, {220, 18}, false, {-6, 109}, {6, 121}, {45, 78}, 121,
             2, {-24, 92}, 158, 28, {-28, 162}, false, {55, 161}},
            {{1085, 54}, {664, 22}, {650, 27}, {641, 18}, false, {-6, 109}, {6, 121}, {45, 78}, 121,
             2, {-24, 92}, 158, 28, {-1, 162}, false, {55, 161}},
            {{1085, 309}, {664, 341}, {650, 287}, {641, 332}, false, {-6, 109}, {6, 121}, {45, 78}, 121,
             2, {-24, 92}, 158, 28, {-1, 162}, false, {55, 161}},
        },
        {165, 577, 56, 16, 70, 160, 1050, 570, 657},
        {3, 127, 55, 3},
        {3, 127, 55, 3},
        {240, 230},
        {385, 230},
        {314.9f, 233.1f},
        {306, 230},
        {319, 303},
        987, 276,
        {220, 221},
        {266, 526, 786}, 605,
        {383.5f, 645.5f},
        {{-13, -10}, 418, 202, 442, 221},
    },
};

// A seat's result plate, from its anchor C: two rows of small cards (the hand, then the
// picked-up cards), the round's event icons and the three point lines.
struct ResultPlatePlacement {
  TablePoint card_rows[2];
  float cards_span;   // a row of more than 16 cards closes up into this width
  float card_step;    // else this step
  TablePoint icons;
  float icons_span;   // more than four icons close up into this width
  float icon_step;    // else this step
  float points_right; // right edge of the point lines
  float minus_y, plus_y, total_y;
};

inline constexpr ResultPlatePlacement kResultPlate = {
    {{12, 9}, {12, 64}}, 252, 18, {12, 120}, 210, 70, 388, 21, 80, 147,
};

// The ranking panel: one row per place, `row_pitch` apart; the row's parts are given for
// the first row.
struct RankingPanelPlacement {
  TablePoint popup, plate;
  float heads_x[4], heads_y;  // place, player, points, chips
  float row_pitch;
  TablePoint rank, own_row, avatar, character, badge, name, points, chips;
  // Above the rows: the title, the stake, the own chips' box and its right-aligned amount,
  // and the two bursts of stars.
  TablePoint title, stake;
  TableRect own_chips_box;
  TablePoint own_chips;
  TablePoint stars[2];
};

inline constexpr RankingPanelPlacement kRankingPanel = {
    {184, 31}, {232, 201}, {300, 500, 690, 900}, 230, 96,
    {300, 308.73f}, {206, 259}, {397.27f, 308.73f}, {410.27f, 309.63f}, {330, 262}, {452, 288}, {656, 287}, {1020, 288},
    {640, 90}, {420, 168}, {644, 140, 1047, 196}, {1035, 168}, {{300, 120}, {980, 120}},
};

// A tournament player who goes on to a later round: a note at the right of the result
// panel (its plate, the guide's picture and its two lines).
struct AdvanceNotePlacement {
  TablePoint plate, guide;
  TablePoint lines[2];
};

inline constexpr AdvanceNotePlacement kAdvanceNote = {{880, 402}, {1053, 388}, {{1035, 470}, {1035, 520}}};

// What stands around every seat's avatar, the same for every seat and both layouts: offsets
// from the seat's anchor A (its avatar's top-left).
struct AvatarPlacement {
  // The square that opens the seat's profile (the input side's hit area).
  float tap_side;
  // The player's picture and the empty seat's dimmed frame (centred).
  TablePoint picture;
  float picture_side;
  TablePoint empty_frame;
  float empty_frame_side;
  TablePoint character;  // the character (centred)
  TablePoint crown;      // the host's crown (centred)
  TableRect level;       // the level plate and its number
  // The turn timer: the sheet behind it (centred), the ring (centred) and the box the
  // seconds are centred in.
  TablePoint timer_back, timer_ring;
  float timer_ring_side;
  TableRect seconds;
  TablePoint bubble;  // the chat bubble's text (centred)
  float bubble_pad;   // the bubble's margin round its text
  TablePoint wins_badge;
  TablePoint winner_banner;  // the winner's banner (its top-left)
  // A tournament table's result: the place or the next round on a plate.
  TableRect tournament_plate;
  // The last reaction item's picture (its top-left), by item.
  TablePoint reaction[12];
};

inline constexpr AvatarPlacement kAvatar = {
    114,
    {55, 55.5f}, 100,
    {55, 56.5f}, 115,
    {72, 61},
    {55, -8},
    {30, 76, 83, 101},
    {56, 42}, {55, 55}, 140,
    {-3, -4, 114, 115},
    {60, 10}, 8,
    {70, 70},
    {57 - 120, 50},
    {-4, 71, -4 + 125, 71 + 46},
    {{-20, -20}, {-10, 0}, {-20, -20}, {-20, -20}, {-10, -10}, {-21, -13}, {-20, -20}, {-20, -20}, {-20, -20},
     {-20, -20}, {-20, -20}, {-20, -20}},
};

// The digits on a seat's wins badge: from `origin` (an offset from the badge's place), one
// digit, or the tens and the units, at the badge's scale times `scale`.
struct WinsBadgeDigits {
  TablePoint origin;
  TablePoint one, tens, units;
  float scale;
};

inline constexpr WinsBadgeDigits kWinsDigits = {{-70, -70}, {99, 90}, {89, 90}, {109, 90}, 0.9f};

// The texts and plates of the screen that stand at one place whatever the layout.
struct TableScreenPlacement {
  // The stake's plate in the top-left corner (centred) and its text.
  TablePoint stake_plate, stake_text;
  // The waiting table's rules panel: the panel, its title, its four columns (the stake,
  // the turn time, the rule, the direction) with their heads and values, the direction's
  // arrow, the corner badge, and the starting sign (also where the round's end animation plays).
  TablePoint rules_panel, rules_title;
  float rules_x[4], rules_heads_y, rules_values_y;
  TablePoint rules_direction, rules_badge, waiting_sign;
  // A tournament table before its start: the plate and its line.
  TablePoint tournament_wait_plate, tournament_wait_text;
  // The tournament's clock (or its round) in the top-left corner, over its plate.
  TablePoint clock_text;
  // The alert line: its plate and text.
  TablePoint alert_plate, alert_text;
  // The card-change button's two caption lines.
  TablePoint change_caption, change_count;
  // The wide desk's background: its animation by table colour (0 the default) and the desk.
  TablePoint desk_animation[2], desk;
  // Where a release picks the stock: around its top card, from the stock's origin.
  TableRect stock_tap;
};

inline constexpr TableScreenPlacement kTableScreen = {
    {90.5f, 22.5f}, {90, 22},
    {306, 241}, {640, 267},
    {400, 560, 720, 880}, 300, 368,
    {880.18f, 368.7f}, {943.28f, 424.5f}, {857.61f, 192.27f},
    {166, 269}, {642, 303},
    {120, 31},
    {166, 409}, {642, 443},
    {1115, 498}, {1115, 527},
    {{1145, 365}, {992, 470}}, {0, 553},
    {-5, -5, 76, 97},
};

// The choice of the meld a card attaches to: a plate with up to three melds side by side,
// each with its button over it.
struct AttachChoicePlacement {
  TablePoint plate;
  TablePoint first_card;  // the first meld's first card (top-left)
  float meld_step;        // from one meld to the next
  float card_step;        // from one card to the next in a meld of up to four
  float cards_span;       // a longer meld closes up into this width
  float button_x[3], button_y;
  // A release this much beside a button (and below it) still picks it.
  float tap_widen, tap_below;
};

inline constexpr AttachChoicePlacement kAttachChoice = {
    {356, 216}, {375, 341}, 177, 30, 60, {408, 581, 758}, 223, 28, 80,
};
