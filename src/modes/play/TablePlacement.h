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
};

inline constexpr RankingPanelPlacement kRankingPanel = {
    {184, 31}, {232, 201}, {300, 500, 690, 900}, 230, 96,
    {300, 308.73f}, {206, 259}, {397.27f, 308.73f}, {410.27f, 309.63f}, {330, 262}, {452, 288}, {656, 287}, {1020, 288},
};
