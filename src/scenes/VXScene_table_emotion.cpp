/*
 * A table popup for choosing an emotion set and sending one of its nine emotions, or a chat line.
 * OnShown takes the stored set, falling back to 0 when it is out of range, and shows the page that
 * holds it. Arrow, tab and grid clicks then go through RefreshTabs, SelectSet and SendEmotion, and
 * the send button goes to SendChat. SelectSet writes the choice back with SetEmotionIndex.
 * Unlocked (EmotionSetOwned on the user info) gates both sending and the full-opacity drawing of
 * the set. Either send closes the popup only when Send accepted it.
 */
#include "scenes/VXScene_table_emotion.h"

#include <cstring>

#include "app/GameSharedData.h"
#include "framework/Log.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "modes/ModeImages.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXProtocolTable.h"
#include "ui/GLButtonImage.h"
#include "ui/GLInputText.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_table_emotion;
// Tab i of the shown page sits at x kTabX + i × kTabStep, that is 85, 222 and 359.
constexpr int kTabX = 85, kTabStep = 137, kTabY = 9;
// The nine emotions: three rows of three cells.
constexpr int kCellX = 90, kCellY = 120, kCellStep = 150, kCellSize = 120;
constexpr GridShape kEmotionCells{kCellX, kCellY, 3, 3, kCellSize, kCellSize, kCellStep, kCellStep, S::kEmotions};

constexpr SceneWidget kLayout[] = {
    Picture("popup_side.png", 0, 0),
    Grid(S::kEmotionGrid, kEmotionCells),
    Button(S::kPrev, "btn_arrow_pre.png", 14, 5),
    Button(S::kNext, "btn_arrow_next.png", 500, 5),
    Button(S::kTab0, "btn_popup_emo.png", kTabX, kTabY),
    Button(S::kTab1, "btn_popup_emo.png", kTabX + kTabStep, kTabY),
    Button(S::kTab2, "btn_popup_emo.png", kTabX + 2 * kTabStep, kTabY),
    Input(S::kChat, 40, 610, 440, 670, S::kChatChars, 26),
    Button(S::kSend, "btn_chat.png", 460, 610),
};

// One sheet per set, indexed by m_set.
constexpr const char* kSheets[kEmotionSets] = {"item/emoticon01.png", "item/emoticon02.png", "item/emoticon03.png",
                                               "item/emoticon04.png", "item/emoticon05.png", "item/emoticon06.png"};

}  // namespace

VXScene_table_emotion::VXScene_table_emotion() : GameScene(kSceneTableEmotion, kLayout) {}

int VXScene_table_emotion::BuildWidgets() {
  // The field's byte capacity is kChatMaxBytes.
  if (GLInputText* field = InputOf(kChat)) field->SetCapacity(kChatMaxBytes);
  return 1;
}

bool VXScene_table_emotion::ChatSendable(const char* text) { return ChatLineValid(text, kChatMaxBytes + 2); }

bool VXScene_table_emotion::Unlocked() const { return EmotionSetOwned(GameSharedData::Instance()->m_user_info, m_set); }

void VXScene_table_emotion::OnShown() {
  const int32_t stored = GameSharedData::Instance()->m_emotion_index;
  // An out-of-range stored value falls back to set 0.
  m_set = stored >= 0 && stored < kEmotionSets ? stored : 0;
  // Three sets per page. For example, set 4 opens page 1 with its second tab pressed.
  m_page = m_set / 3;
  RefreshTabs();
}

void VXScene_table_emotion::RefreshTabs() {
  for (int i = 0; i < 3; ++i)
    if (GLButtonImage* b = ButtonOf(kTab0 + i)) b->SetState(m_page * 3 + i == m_set ? GLButton::kPressed : GLButton::kNormal);
  // Each arrow is disabled on the page it would not leave.
  if (GLButtonImage* b = ButtonOf(kPrev)) b->SetState(m_page == 0 ? GLButton::kDisabled : GLButton::kNormal);
  if (GLButtonImage* b = ButtonOf(kNext)) b->SetState(m_page == 1 ? GLButton::kDisabled : GLButton::kNormal);
}

void VXScene_table_emotion::SelectSet(int set) {
  // Out-of-range sets are ignored and leave the setting unchanged.
  if (set < 0 || set >= kEmotionSets) return;
  m_set = set;
  GameSharedData::Instance()->SetEmotionIndex(set);
  RefreshTabs();
}

void VXScene_table_emotion::OnClick(int id) {
  switch (id) {
    case kPrev:
    case kNext:
      // The arrows jump straight to page 0 or page 1 rather than stepping.
      m_page = id == kPrev ? 0 : 1;
      RefreshTabs();
      break;
    case kTab0:
    case kTab1:
    case kTab2:
      // The tab's index is added to the page's first set. For example, page 1, third tab gives set
      // 5.
      SelectSet(m_page * 3 + (id - kTab0));
      break;
    case kSend:
      SendChat();
      break;
  }
}

int VXScene_table_emotion::EmotionAt(int x, int y) { return kEmotionCells.CellAt(x, y); }

bool VXScene_table_emotion::SendEmotion(int number) {
  // Numbers outside 0-8 and locked sets send nothing and keep the popup open.
  if (number < 0 || number >= kEmotions || !Unlocked()) return false;
  Packet request(VX_PROTOCOL_TABLE_EMOTICON);
  request.WriteInt32(m_set);
  request.WriteInt32(number);
  // If Send fails, the function returns false and the popup stays open.
  if (!Send(Route::kNoWait, request)) return false;
  Log(LOG_TRACE, "VXScene_table_emotion::SendEmotion| set %d emotion %d", m_set, number);
  Close();
  return true;
}

bool VXScene_table_emotion::SendChat() {
  GLInputText* field = InputOf(kChat);
  const char* text = field ? field->GetText() : nullptr;
  if (!ChatSendable(text)) return false;
  Packet request(VX_PROTOCOL_TABLE_CHAT);
  // The request holds -1, then the text in a 255-byte fixed field.
  request.WriteInt32(-1);
  request.WriteFixedText(text, 255);
  if (!Send(Route::kNoWait, request)) return false;
  Log(LOG_TRACE, "VXScene_table_emotion::SendChat| %zu bytes", strlen(text));
  // The field is emptied and focus dropped only after the line went out, so a failed send keeps
  // the typed text.
  field->SetText("");
  DropFocus();
  Close();
  return true;
}

void VXScene_table_emotion::OnCellClick(int grid, int cell) {
  // A locked set's cells do nothing, not even the click sound.
  if (grid != kEmotionGrid || !Unlocked()) return;
  PlayClickSound();
  SendEmotion(cell);
}

void VXScene_table_emotion::DrawScene() {
  // The pack icon of each tab of the page.
  if (GLTexture* packs = SharedImageByName("item/item_emotion.png")) {
    // The shared texture's display size is saved here because SetFrameSize changes it. It is
    // restored afterwards, so other users of the image draw it at full size.
    const float fw = packs->m_display_width, fh = packs->m_display_height;
    packs->SetFrameSize(56, 56);
    // Frame m_page × 3 + i is the pack icon of the set that tab i selects.
    for (int i = 0; i < 3; ++i) packs->Draw(m_page * 3 + i, static_cast<float>(kTabX + kTabStep * i + 37), kTabY + 7.0f, 0);
    packs->SetSize(fw, fh);
  }
  const bool unlocked = Unlocked();
  GLSurface* surface = GLSurface::InstanceIfAny();
  GLTexture* sheet = SharedImageByName(kSheets[m_set]);
  for (int i = 0; i < kEmotions; ++i) {
    const int l = kCellX + kCellStep * (i % 3), t = kCellY + kCellStep * (i / 3);
    if (surface)
      surface->DrawRoundRect(l, t, l + kCellSize, t + kCellSize, 14, 8, 2.0f, 0.1f, 0.15f, 0.3f, 0.8f, 0.5f, 0.6f, 0.8f,
                             1.0f);
    if (!sheet) continue;
    const float fw = sheet->m_display_width, fh = sheet->m_display_height;
    sheet->SetFrameSize(100, 100);
    // A locked set's emotions are drawn at 0.3 opacity.
    sheet->SetColor(1.0f, 1.0f, 1.0f, unlocked ? 1.0f : 0.3f);
    // Emotion i uses frame i × 4 of its sheet; for example, emotion 2 uses frame 8. Its top-left
    // is (kCellX + 150 × (i % 3) + 10, kCellY + 150 × (i / 3) + 10), so emotion 5 is drawn at
    // (400, 280).
    sheet->Draw(i * 4, static_cast<float>(l + 10), static_cast<float>(t + 10), 0);
    // The colour is reset because the sheet is a shared image.
    sheet->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    sheet->SetSize(fw, fh);
  }
  if (!unlocked) DrawText("LOCK", 310.0f, 330.0f, 40, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
}
