/*
 * Runs the registration screen: BuildWidgets binds the avatar and frame pictures and caps the name
 * field, a tap in the avatar grid picks avatar 0 or 1, and Confirm trims the name and sends it
 * with the avatar. OnAnswer either shows the refusal notice or marks the scene accepted and closes
 * it. m_accepted is the state these share: it lets the overridden Close pass, and OnHidden, once
 * the scene is hidden, uses it to switch to the lobby mode.
 */
#include "scenes/VXScene_regist.h"

#include <string>

#include "app/GameLogic.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "gfx/GLTexture.h"
#include "ui/GLInputText.h"

namespace {

using S = VXScene_regist;
// The two avatars: a square around each centre (both edges inside) between the band's
// edges (outside); they take a tap from the moment the screen appears.
constexpr GridShape kAvatars{S::kAvatarX[0] - S::kAvatarReach, S::kAvatarTop + 1, 2, 1, 2 * S::kAvatarReach + 1,
                             S::kAvatarBottom - S::kAvatarTop - 1, S::kAvatarX[1] - S::kAvatarX[0], 0};

constexpr SceneWidget kLayout[] = {
    Picture("sub_bg.png", 0, 0),
    Title(54, 640, 90, 40),
    Title(50, 640, 150, 24),
    Title(51, 640, 320, 24),
    Title(52, 640, 535, 18),
    Title(53, 640, 570, 18),
    Grid(S::kAvatarGrid, kAvatars, true),
    Input(S::kName, 454, 175, 825, 250, S::kNameMaxChars),
    Button(S::kConfirm, "btn_b_y.png", 522, 611, 2, 26),
};

constexpr int kFrameChosen = 1;  // gold
constexpr int kFramePlain = 6;   // faint
constexpr int kNoConnection = 217;
constexpr int kRefused = 142;

// The name without leading and trailing blanks: a name of blanks only is no name.
std::string TrimmedName(const char* text) {
  // A null text counts as empty, and only spaces and tabs are trimmed, so "  Ann \t" gives "Ann"
  // and "   " gives the empty name.
  std::string s = text ? text : "";
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

}  // namespace

VXScene_regist::VXScene_regist() : GameScene(kSceneRegist, kLayout) {}

int VXScene_regist::BuildWidgets() {
  m_avatars = BindImage("item/item_icon_char.png");
  m_frames = BindImage("user_frame.png");
  // The wire field is 50 bytes with its terminator.
  if (GLInputText* name = InputOf(kName)) name->SetCapacity(kNicknameField - 1);
  m_avatar = 0;
  return 1;
}

// With the grid's numbers, cell 0 spans x 453 to 593 and y 356 to 496, and cell 1 starts 232 units
// further right, at x 685.
int VXScene_regist::AvatarAt(int x, int y) { return kAvatars.CellAt(x, y); }

void VXScene_regist::OnCellClick(int grid, int cell) {
  if (grid != kAvatarGrid) return;
  m_avatar = cell;
  PlayClickSound();
}

void VXScene_regist::OnClick(int id) {
  if (id == kConfirm) Confirm();
}

void VXScene_regist::Confirm() {
  GLInputText* field = InputOf(kName);
  // Once the name is accepted, further taps send nothing while the scene closes.
  if (m_accepted || !field) return;
  const std::string name = TrimmedName(field->GetText());
  if (name.empty()) return;
  Packet request(VX_PROTOCOL_REGIST);
  // The request is the avatar index as a 32-bit integer, then the name written into the fixed
  // 50-byte field.
  request.WriteInt32(m_avatar);
  request.WriteFixedText(name.c_str(), kNicknameField);
  RequestOptions options;
  options.needs_login = false;  // the login reply of a new account comes before it
  options.offline_message = kNoConnection;
  options.timeout_ms = kAnswerTimeoutMs;
  if (!Send(Route::kAsync, request, &VXScene_regist::OnAnswer, &VXScene_regist::OnNoAnswer, options)) return;
  Log(LOG_TRACE, "VXScene_regist::Confirm avatar %d", m_avatar);
}

void VXScene_regist::OnAnswer(Packet& reply) {
  int32_t ok = 0;
  reply.ReadInt32(&ok);
  // The reply is read first, then dropped when the scene is no longer shown or a name was already
  // accepted.
  if (view_state != kShown || m_accepted) return;
  if (!ok) {
    Log(LOG_WARNING, "[WARNING]: VXScene_regist::OnAnswer| registration refused");
    Notice(kRefused);
    return;
  }
  Log(LOG_TRACE, "VXScene_regist::OnAnswer| registration accepted");
  // Set before closing so that the overridden Close lets this close through and OnHidden moves on
  // to the lobby.
  m_accepted = true;
  GameScene::Close();
}

void VXScene_regist::OnNoAnswer() {
  Log(LOG_WARNING, "[WARNING]: VXScene_regist::Update| no answer to the registration");
  Notice(kNoConnection);
}

// Any other close request is ignored until the server has accepted a name.
void VXScene_regist::Close() {
  if (m_accepted) GameScene::Close();
}

void VXScene_regist::OnHidden() {
  if (!m_accepted) return;
  m_accepted = false;
  GameLogic* logic = GameLogic::Instance();
  if (GameMode* lobby = logic->LobbyMode()) logic->SetNextMode(lobby, -1);
  else Log(LOG_WARNING, "[WARNING]: VXScene_regist::OnHidden| no lobby mode to go on to");
}

void VXScene_regist::DrawScene() {
  for (int i = 0; i < 2; ++i) {
    const float x = static_cast<float>(kAvatarX[i]), y = static_cast<float>(kAvatarY);
    m_avatars->Draw(i, x, y, 1);
    m_frames->Draw(i == m_avatar ? kFrameChosen : kFramePlain, x, y, 1);
  }
}
