/*
 * Draws the lobby's mailbox notice panel and reports which of its two buttons was pressed. Load
 * binds three shared pictures and registers both buttons in one group with this object as their
 * receiver, and only then may Draw and the pointer handlers do anything. SetCounts and a change of
 * language both rebuild the texts through MakeTexts. A click arrives through OnEvent, is turned
 * into a Choice by the kButtons table, and waits in m_choice until the lobby takes it.
 */
#include "modes/lobby/LobbyNoticePopup.h"

#include <cstdio>

#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "gfx/GLWindowScreen.h"
#include "media/GameSharedImage.h"
#include "modes/ModeImages.h"
#include "ui/ControlIds.h"

namespace {

constexpr int kMsgNotice = 1;    // the title
constexpr int kMsgMail = 47;     // the mail line and the button
constexpr int kMsgGifts = 116;   // the gifts line
constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre;

// The two buttons by the choice each reports.
constexpr ControlRow<LobbyNoticePopup, GLButtonImage> kButtons[] = {
    {LobbyNoticePopup::kClosed, &LobbyNoticePopup::close_button},
    {LobbyNoticePopup::kOpenMessages, &LobbyNoticePopup::open_button},
};

// Draws one line centred on (x, y) with the first font of the surface; nothing is drawn when there
// is no surface or font, or the text is null or empty.
void Text(const char* text, float x, float y, int size) {
  GLSurface* s = GLSurface::InstanceIfAny();
  GLFont* font = s ? s->Font(0) : nullptr;
  if (!font || !text || !*text) return;
  font->SetFaceSize(size);
  font->DrawTextAt(x, y, text, kCentred, kWhite);
}

}  // namespace

int LobbyNoticePopup::Load() {
  m_panel = SharedImageByName("popup_h.png");
  GLTexture* close = SharedImageByName("btn_close_b.png");
  GLTexture* plate = SharedImageByName("btn_b_y.png");
  // A missing picture leaves m_loaded at 0, so Draw returns at once and m_panel is never drawn
  // while null.
  if (!m_panel || !close || !plate) return 0;
  m_group.Init();
  close_button.SetImage(close, kCloseX, kCloseY);
  open_button.SetImage(plate, kOpenX, kOpenY);
  // Near-black on the yellow plate.
  for (int state = 0; state < 3; ++state) {
    open_button.m_label_colour[state][0] = 36 / 255.0f;
    open_button.m_label_colour[state][1] = 30 / 255.0f;
    open_button.m_label_colour[state][2] = 24 / 255.0f;
    open_button.m_label_colour[state][3] = 1.0f;
  }
  for (const auto& row : kButtons) {
    GLButtonImage& b = ControlOf(*this, row);
    // Each button reports to this popup, and OnEvent maps it back to its row.
    b.m_receiver = this;
    m_group.Add(&b);
  }
  MakeTexts();
  m_loaded = 1;
  return 1;
}

void LobbyNoticePopup::Release() {
  m_group.ReleaseAll();
  for (const auto& row : kButtons) ControlOf(*this, row).DetachImage();
  m_panel = nullptr;
  m_loaded = 0;
}

void LobbyNoticePopup::SetCounts(int32_t mail, int32_t gifts) {
  m_mail = mail < 0 ? 0 : mail;
  m_gifts = gifts < 0 ? 0 : gifts;
  MakeTexts();
}

void LobbyNoticePopup::MakeTexts() {
  // Storing the generation lets Draw notice a language change and rebuild the texts.
  m_generation = LanguageMessagesGeneration();
  open_button.SetLabel(LangMessage(kMsgMail), 28, 5);
  // snprintf cuts a long message at 63 bytes, so the line always ends with a terminating zero.
  std::snprintf(m_lines[0], sizeof(m_lines[0]), "%s : %d", LangMessage(kMsgMail), m_mail);
  std::snprintf(m_lines[1], sizeof(m_lines[1]), "%s : %d", LangMessage(kMsgGifts), m_gifts);
}

void LobbyNoticePopup::Draw(float progress, bool closing) {
  if (!m_loaded) return;
  if (progress < 0.0f) progress = 0.0f;
  if (progress > 1.0f) progress = 1.0f;
  // A finished fade-out draws nothing; a finished fade-in keeps drawing the panel at full
  // strength.
  if (closing && progress >= 1.0f) return;
  // The player chose another language since the texts were made.
  if (m_generation != LanguageMessagesGeneration()) MakeTexts();
  if (GameSharedImage* images = GameSharedImage::InstanceIfAny()) images->DrawDim(progress, closing);
  GLWindowScreen* screen = GLWindowScreen::InstanceIfAny();
  if (screen) screen->BeginTransition(progress, 0.0f, 100.0f, closing ? 1 : 0, 0.0f);
  m_panel->Draw(0, static_cast<float>(kLeft), static_cast<float>(kTop), 0);
  Text(LangMessage(kMsgNotice), 640.0f, 245.0f, 30);
  Text(m_lines[0], 640.0f, 318.0f, 26);
  Text(m_lines[1], 640.0f, 362.0f, 26);
  m_group.DrawAll();
  if (screen) screen->EndTransition();
}

int LobbyNoticePopup::OnTouchDown(int button, int x, int y) {
  // The result of the group is ignored: while the popup is open every event stops here, even
  // outside the panel.
  m_group.DispatchTouchDown(button, x, y);
  return 1;
}

int LobbyNoticePopup::OnTouchUp(int button, int x, int y) {
  m_group.DispatchTouchUp(button, x, y);
  return 1;
}

int LobbyNoticePopup::OnTouchMove(int button, int x, int y) {
  m_group.DispatchTouchMove(button, x, y);
  return 1;
}

int LobbyNoticePopup::OnWheel(int delta, int x, int y) {
  m_group.DispatchWheel(delta, x, y);
  return 1;
}

void LobbyNoticePopup::OnEvent(ZBEventCtrl* sender) { OnClick(ControlIdOf(*this, kButtons, sender)); }

void LobbyNoticePopup::OnClick(int id) {
  // Any other id, such as one the table does not know, is ignored; a later click replaces an
  // earlier one until TakeChoice reads it.
  if (id == kClosed || id == kOpenMessages) m_choice = static_cast<Choice>(id);
}
