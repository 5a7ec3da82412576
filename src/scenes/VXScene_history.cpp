/*
 * Shows the player's saved round history as a list and lets a round be replayed step by step. On
 * show the rounds are loaded from the account's history file, reversed, and turned into list rows;
 * a row tap opens the replay, and GoTo rebuilds the table state for a step through rh::StateAt.
 * DrawScene draws that state's seats, hands, melds and pile from a card texture, which is loaded
 * on show and released on hide. m_open is -1 while the list is showing and a round index during a
 * replay, and SetPage toggles the widgets between the two pages. Labels follow the language
 * setting through a generation counter checked each Update.
 */
#include "scenes/VXScene_history.h"

#include <algorithm>
#include <ctime>
#include <initializer_list>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLTexture.h"
#include "net/messages/VXType_card.h"
#include "scenes/SceneColours.h"
#include "scenes/VXSItem_round.h"
#include "ui/GLButtonImage.h"

namespace rh = round_history;

namespace {

using S = VXScene_history;

// The list and the replay share the popup: the list's rows, or the table above the
// step line and the three buttons.
constexpr int kLeft = 230, kRight = 1050;
// Seat rows start at y 118, 92 apart. Only seats that are present take a row, so rows stay packed.
constexpr int kSeatTop = 118, kSeatStep = 92;
constexpr int kPileTop = 488;
// Cards are 46 by 60. Hand cards overlap 22 apart, meld cards 16 apart, and a 14-unit gap follows
// each meld.
constexpr int kCardW = 46, kCardH = 60, kHandStep = 22, kMeldStep = 16, kMeldGap = 14;
constexpr int kMeldsLeft = 590;

constexpr SceneWidget kLayout[] = {
    Picture("popup_big.png", 184, 31),
    Text(S::kTitleText, 640, 85, 30, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite),
    List(S::kRounds, kLeft, 130, kRight, 660),
    Text(S::kEmptyText, 640, 360, 26, GLFont::kAlignCentre | GLFont::kAlignVCentre, kDim),
    Text(S::kRoundText, kLeft, 85, 20, GLFont::kAlignVCentre, kDim),
    Text(S::kStepText, 640, 562, 22, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite),
    Text(S::kStepText2, 640, 588, 22, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite),
    Button(S::kPrev, "btn_s_y.png", 420, 608),
    Button(S::kBack, "btn_s_y.png", 570, 608),
    Button(S::kNext, "btn_s_y.png", 720, 608),
    Close("btn_close_b.png", 1030, 45),
};

// The scene's texts in the two editions.
constexpr EditionText kTitle{"ประวัติการเล่น", "게임 기록"};
constexpr EditionText kEmpty{"ยังไม่มีประวัติการเล่น", "아직 게임 기록이 없습니다"};
// Both editions keep the same order of placeholders, because Fill substitutes by position and
// ignores the letter after %.
constexpr EditionText kRoom{"โต๊ะ %d  เดิมพัน %s", "%d번 테이블  판돈 %s"};
constexpr EditionText kTournament{"ทัวร์นาเมนต์ %d", "토너먼트 %d"};
constexpr EditionText kWon{"ได้ %s ชิป", "%s 칩 획득"};
constexpr EditionText kLost{"เสีย %s ชิป", "%s 칩 잃음"};
constexpr EditionText kEven{"เสมอ", "무승부"};
constexpr EditionText kCut{"รอบไม่จบ (หลุด)", "끝나지 않은 판 (끊김)"};
constexpr EditionText kDeal{"แจกไพ่", "카드 분배"};
constexpr EditionText kHandsShown{"เปิดไพ่ตอนจบรอบ", "마지막 패 공개"};
constexpr EditionText kPrevLabel{"ก่อนหน้า", "이전"};
constexpr EditionText kNextLabel{"ถัดไป", "다음"};
constexpr EditionText kListLabel{"รายการ", "목록"};
// One per move kind (rh::MoveKind), "%s" the seat's name then the cards.
constexpr EditionText kMoves[rh::kMoveKinds] = {
    {"%s จั่ว %s", "%s %s 뽑기"},
    {"%s เก็บ %s จากกองทิ้ง", "%s 버린 카드 %s 가져옴"},
    {"%s เกิด %s", "%s 등록 %s"},
    {"%s ฝาก %s", "%s 붙이기 %s"},
    {"%s ทิ้ง %s", "%s 버림 %s"},
    {"%s น็อค %s", "%s 노크 %s"},
    {"%s น็อคมืด %s", "%s 다크 노크 %s"},
    {"%s จบรอบ ไพ่ในกองหมด%s", "%s 판 종료, 더미 소진%s"},
};
// Used instead of the draw line when the drawn card is hidden or missing, so only the seat is
// named.
constexpr EditionText kDrawHidden{"%s จั่วไพ่", "%s 카드 뽑기"};
// Log names in the same order as kMoves, indexed by the move kind.
const char* const kMoveNames[rh::kMoveKinds] = {"draw", "take", "meld", "attach", "throw", "knock", "knock dark", "end"};

// `pattern` with each "%s" or "%d" replaced by the next of `args`, in order.
std::string Fill(const char* pattern, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  // Missing arguments become nothing and extra ones are dropped; any other %-sequence, or a % at
  // the end, is copied as it is. Fill("%d/%s", {"3"}) gives "3/".
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
      if (next != args.end()) out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string DateText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local = {};
  // If the time cannot be converted, the row gets an empty date.
  if (!localtime_r(&t, &local)) return std::string();
  char text[32];
  std::strftime(text, sizeof(text), "%d/%m/%y %H:%M", &local);
  return text;
}

// An out-of-range seat gives an empty name; an unnamed seat shows its 1-based number, so seat 0
// becomes "1".
std::string SeatName(const rh::Round& r, int seat) {
  if (seat < 0 || seat >= rh::kSeats) return std::string();
  const std::string& name = r.seats[seat].name;
  return name.empty() ? FormatString("%d", seat + 1) : name;
}

// Card names are separated by single spaces, and an empty vector gives an empty string.
std::string CardsName(const std::vector<int8_t>& cards) {
  std::string out;
  for (int8_t c : cards) {
    if (!out.empty()) out += ' ';
    out += S::CardName(c);
  }
  return out;
}

}  // namespace

VXScene_history::VXScene_history() : GameScene(kSceneHistory, kLayout) {}

VXScene_history::~VXScene_history() {
  if (m_cards) m_cards->Release();
}

// Codes outside the pack print as "?". Otherwise the rank runs from 2 up to A, followed by the
// suit's text in the current language.
std::string VXScene_history::CardName(int code) {
  if (!IsPackCode(code)) return "?";
  static const char* const kRanks[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
  return std::string(kRanks[CardRank(code)]) + LangSuit(CardSuit(code));
}

std::string VXScene_history::RoomText(const rh::Round& r) {
  // A positive tournament number takes precedence over the table and stake.
  if (r.tournament > 0) return Fill(EditionOf(kTournament), {std::to_string(r.tournament)});
  return Fill(EditionOf(kRoom), {std::to_string(r.table), FormatNumber(r.stake)});
}

std::string VXScene_history::ResultText(const rh::Round& r) {
  // A cut round is reported as such before its chips are looked at; a loss is shown as a positive
  // amount.
  if (r.end == rh::RoundEnd::kCut) return EditionOf(kCut);
  const int64_t chips = r.OwnChips();
  if (chips > 0) return Fill(EditionOf(kWon), {FormatNumber(chips)});
  if (chips < 0) return Fill(EditionOf(kLost), {FormatNumber(-chips)});
  return EditionOf(kEven);
}

std::string VXScene_history::StepText(const rh::Round& r, int step) {
  // Step 0 is the deal, and step n shows move n-1. With 5 moves, step 3 names moves[2] and any
  // step above 5 is the hands shown.
  if (step <= 0) return EditionOf(kDeal);
  if (step > static_cast<int>(r.moves.size())) return EditionOf(kHandsShown);
  const rh::Move& m = r.moves[static_cast<size_t>(step - 1)];
  const std::string who = SeatName(r, m.seat);
  // A draw whose first card is the hidden marker, or that has no cards, names only the seat.
  if (m.kind == rh::MoveKind::kDraw && (m.cards.empty() || m.cards[0] == rh::kHiddenCard))
    return Fill(EditionOf(kDrawHidden), {who});
  return Fill(EditionOf(kMoves[static_cast<int>(m.kind)]), {who, CardsName(m.cards)});
}

int VXScene_history::BuildWidgets() {
  SetLabels();
  SetPage(false);
  return 1;
}

void VXScene_history::SetLabels() {
  // The generation is recorded first, so Update sees no change until the language changes again.
  m_labels_generation = LanguageMessagesGeneration();
  const struct {
    int id;
    const EditionText& text;
  } labels[] = {{kPrev, kPrevLabel}, {kNext, kNextLabel}, {kBack, kListLabel}};
  for (const auto& l : labels)
    if (GLButtonImage* b = ButtonOf(l.id)) b->SetLabel(EditionOf(l.text), 22, 5);
  SetText(kTitleText, EditionOf(kTitle));
}

int VXScene_history::Update() {
  // Another language chosen in the settings: the labels and texts follow.
  if (m_labels_generation != LanguageMessagesGeneration()) {
    SetLabels();
    // During a replay the current step is redrawn in the new language; the list is rebuilt only
    // while the scene is shown.
    if (m_open >= 0) {
      GoTo(m_step);
    } else if (IsShow()) {
      ShowList();
    }
  }
  return GameScene::Update();
}

void VXScene_history::SetPage(bool replay) {
  for (int id : {kPrev, kNext, kBack})
    if (GLButtonImage* b = ButtonOf(id)) b->m_hidden = replay ? 0 : 1;
  if (SceneList* list = ListOf(kRounds)) list->m_hidden = replay ? 1 : 0;
  if (!replay) {
    SetText(kStepText, std::string());
    SetText(kStepText2, std::string());
    SetText(kRoundText, std::string());
  }
}

void VXScene_history::OnShown() {
  // The file is read again on every show, and the order reversed, so the last round loaded becomes
  // row 0.
  m_rounds = rh::Load(GameSharedData::Instance()->AccountFilePath(rh::kFileSuffix));
  std::reverse(m_rounds.begin(), m_rounds.end());
  if (!m_cards) {
    GameLogic* logic = GameLogic::InstanceIfAny();
    m_cards = new GLTexture();
    // On a failed load the texture is released and left null; the replay then shows its texts but
    // no cards.
    if (m_cards->Create("./raw/card.png", logic ? logic->m_package : nullptr, 15, 4)) {
      m_cards->SetSize(1485, 516);
      m_cards->SetFrameSize(kCardW, kCardH);
    } else {
      Log(LOG_WARNING, "[WARNING]: VXScene_history::OnShown| ./raw/card.png");
      m_cards->Release();
      m_cards = nullptr;
    }
  }
  ShowList();
}

void VXScene_history::OnHidden() {
  if (m_cards) m_cards->Release();
  m_cards = nullptr;
  // Closing drops the open replay, so the next show starts on the list.
  m_open = -1;
}

void VXScene_history::ShowList() {
  m_open = -1;
  std::vector<VXRoundRow> rows;
  rows.reserve(m_rounds.size());
  for (size_t i = 0; i < m_rounds.size(); ++i) {
    const rh::Round& r = m_rounds[i];
    VXRoundRow row;
    row.date = DateText(r.time);
    row.room = RoomText(r);
    row.result = ResultText(r);
    const int64_t chips = r.OwnChips();
    // Outcome codes: 2 for a cut round, 1 for won, -1 for lost, 0 for even.
    row.outcome = r.end == rh::RoundEnd::kCut ? 2 : chips > 0 ? 1 : chips < 0 ? -1 : 0;
    Log(LOG_TRACE, "VXScene_history| round %zu: time %lld, table %d, stake %lld, tournament %d, own chips %lld, %s, %zu moves",
        i, static_cast<long long>(r.time), r.table, static_cast<long long>(r.stake), r.tournament,
        static_cast<long long>(chips), r.end == rh::RoundEnd::kCut ? "cut" : "ended", r.moves.size());
    rows.push_back(std::move(row));
  }
  if (SceneList* list = ListOf(kRounds)) list->Fill<VXSItem_round>(std::span<const VXRoundRow>(rows));
  // The empty text is set only when there are no rounds and cleared otherwise.
  SetText(kEmptyText, m_rounds.empty() ? std::string(EditionOf(kEmpty)) : std::string());
  SetPage(false);
  Log(LOG_TRACE, "VXScene_history::ShowList| %zu rounds", m_rounds.size());
}

void VXScene_history::OnRowClick(int list, int index) {
  if (list == kRounds) OpenReplay(index);
}

void VXScene_history::OpenReplay(int index) {
  // Out-of-range rows are ignored; a valid one opens at the deal, step 0.
  if (index < 0 || index >= static_cast<int>(m_rounds.size())) return;
  m_open = index;
  SetText(kEmptyText, std::string());
  SetPage(true);
  const rh::Round& r = m_rounds[static_cast<size_t>(index)];
  SetText(kRoundText, DateText(r.time));
  Log(LOG_TRACE, "VXScene_history::OpenReplay| round %d: %d steps", index, rh::Steps(r));
  GoTo(0);
}

void VXScene_history::GoTo(int step) {
  if (m_open < 0 || m_open >= static_cast<int>(m_rounds.size())) return;
  const rh::Round& r = m_rounds[static_cast<size_t>(m_open)];
  const int last = rh::Steps(r);
  // The step is clamped to the round. With last 10, step 11 shows 10 and -1 shows 0, so held keys
  // stop at the ends.
  m_step = std::clamp(step, 0, last);
  // The state is recomputed for the step itself, so going back needs no undo.
  m_state = rh::StateAt(r, m_step);
  // The step's line, wrapped between words (Thai included) on two lines at most.
  const std::string line = FormatString("%d/%d  ", m_step, last) + StepText(r, m_step);
  const std::vector<std::string> lines = WrapSceneText(line, 22, kRight - kLeft);
  SetText(kStepText, lines.empty() ? std::string() : lines[0]);
  std::string rest;
  // Everything after the first wrapped line is joined and then fitted into the second line, 820
  // units wide.
  for (size_t i = 1; i < lines.size(); ++i) rest += (i > 1 ? " " : "") + lines[i];
  SetText(kStepText2, FitSceneText(rest, 22, kRight - kLeft));
  if (GLButtonImage* b = ButtonOf(kPrev)) b->SetState(m_step > 0 ? GLButton::kNormal : GLButton::kDisabled);
  // The step buttons are disabled at the ends, and OnClick ignores disabled buttons.
  if (GLButtonImage* b = ButtonOf(kNext)) b->SetState(m_step < last ? GLButton::kNormal : GLButton::kDisabled);
  // The step as the tests follow it: the move's kind, seat and cards by code.
  if (m_step == 0) {
    Log(LOG_TRACE, "VXScene_history::GoTo| round %d step 0/%d: deal", m_open, last);
  } else if (m_step <= static_cast<int>(r.moves.size())) {
    const rh::Move& m = r.moves[static_cast<size_t>(m_step - 1)];
    Log(LOG_TRACE, "VXScene_history::GoTo| round %d step %d/%d: %s by seat %d, cards %s", m_open, m_step, last,
        kMoveNames[static_cast<int>(m.kind)], m.seat, rh::CardsText(m.cards).c_str());
  } else {
    Log(LOG_TRACE, "VXScene_history::GoTo| round %d step %d/%d: hands shown", m_open, m_step, last);
  }
  // At the last step the final hand of every present seat is logged.
  if (m_step == last) {
    for (int s = 0; s < rh::kSeats; ++s)
      if (r.seats[s].present)
        Log(LOG_TRACE, "VXScene_history::GoTo| round %d end: seat %d hand %s", m_open, s,
            rh::CardsText(m_state.hands[s]).c_str());
  }
}

int VXScene_history::OnKeyDown(int key) {
  // Keys are handled only while a replay is open on a shown scene; other keys return 0 so they
  // pass on.
  if (!IsShow() || m_open < 0) return 0;
  if (key == kKeyLeft) GoTo(m_step - 1);
  else if (key == kKeyRight) GoTo(m_step + 1);
  else return 0;
  return 1;
}

void VXScene_history::OnClick(int id) {
  GLButtonImage* b = ButtonOf(id);
  // Hidden or disabled buttons do nothing, so list-page taps cannot step a replay.
  if (!b || b->m_hidden || b->State() == GLButton::kDisabled) return;
  if (id == kPrev) GoTo(m_step - 1);
  if (id == kNext) GoTo(m_step + 1);
  if (id == kBack) ShowList();
}

void VXScene_history::DrawScene() {
  if (m_open < 0 || m_open >= static_cast<int>(m_rounds.size()) || !m_cards) return;
  const rh::Round& r = m_rounds[static_cast<size_t>(m_open)];
  auto card = [this](int code, float x, float y) {
    // Card code n uses frame n + 2 * (n / 13): code 14 gives 16 and code 51 gives 57. Any code
    // outside 0..51 uses frame 13.
    const int frame = code >= 0 && code <= 51 ? code + 2 * (code / 13) : 13;
    m_cards->Draw(frame, x, y, 0);
  };
  int row = 0;
  for (int s = 0; s < rh::kSeats; ++s) {
    if (!r.seats[s].present) continue;
    const float top = static_cast<float>(kSeatTop + kSeatStep * row++);
    DrawSceneText(SeatName(r, s), kLeft, top + 10, 20, GLFont::kAlignVCentre, s == r.own_seat ? kGold : kWhite);
    const std::vector<int8_t>& hand = m_state.hands[s];
    for (size_t i = 0; i < hand.size(); ++i) {
      const float x = kLeft + static_cast<float>(kHandStep * i);
      // A hand stops before the meld column: from x 230 with step 22, at most 14 cards fit,
      // because 230 + 22 * 13 + 46 = 562 fits under 582.
      if (x + kCardW > kMeldsLeft - 8) break;
      card(hand[i], x, top + 24);
    }
    float x = kMeldsLeft;
    for (const std::vector<int8_t>& meld : m_state.melds[s]) {
      for (int8_t c : meld) {
        // Only the current meld is cut at the right edge; the next one still advances x.
        if (x + kCardW > kRight) break;
        card(c, x, top + 24);
        x += kMeldStep;
      }
      // Moves x from one step past the last card to a full card width plus the 14-unit gap.
      x += kCardW - kMeldStep + kMeldGap;
    }
  }
  // The pile, bottom first, its newest cards when it is longer than the row.
  const std::vector<int8_t>& pile = m_state.pile;
  // (1050 - 230 - 46) / 22 + 1 = 36 cards fit, so a pile of 40 starts at its fifth card.
  const size_t fits = static_cast<size_t>((kRight - kLeft - kCardW) / kHandStep + 1);
  const size_t first = pile.size() > fits ? pile.size() - fits : 0;
  for (size_t i = first; i < pile.size(); ++i)
    card(pile[i], kLeft + static_cast<float>(kHandStep * (i - first)), kPileTop);
}
