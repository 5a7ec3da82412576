#pragma once
// The shop (scene 14, full screen, lobby and table play): five tabs (rubies, chips,
// items, characters, emoticons) over ten pages. Pages 1-4 list the catalogue's offers
// (chip packs; game items 5, 0, 2, 3, 4; characters 11-22; emoticon packs 6-10); a tap
// on an offer checks the balances and opens the confirmation popup (VXScene_item_buy).
// The ruby tab is pages 5-9, one per card channel (page 0 stands for page 5): a menu of
// the five channels, the channel's price list, and the top-up form (a PIN, or a serial
// and a PIN) with its "TOPUP" button.
//
// The top-up: with a game connection (else language message 6), the fields checked (more
// than 5 characters each, else message 11 or 12), message 173 waited for (15 s), then
// the verify record and the card go to the payment gateway (Game_Interface_BillMOL).
// Both waits run on a runner worker with the loading overlay up, so the window keeps
// drawing however long the gateway takes; the answers are handled on the main thread,
// and one top-up is under way at a time. The PIN field shows asterisks. An
// accepted card clears the form; the server then credits the rubies and pushes the new
// account block (152), which the balances shown here and in the lobby follow. A refused
// card says why (the gateway's reason code as a language message). The card's serial
// and PIN are never logged.
//
// Opened by Show_Scene (14, page): the lobby's top bar (chips page 1, rubies page 0),
// its shop button, the room list's buy buttons, the shop banner; table play opens page 0.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "scenes/GameScene.h"
#include "scenes/VXSItem_shop.h"

class VXScene_shop : public GameScene {
 public:
  enum Control {
    kTab = 1,  // kTab + i: tab i (0 rubies, 1 chips, 2 items, 3 characters, 4 emoticons)
    kMenu = 10,
    kPage = 20,  // kPage + p: the list of page p
    kSerial = 40,
    kCode,
    kTopup,
    kRubiesText,
    kChipsText,
  };
  static constexpr int kPages = 10;
  static constexpr int kTabs = 5;
  static constexpr int kSerialChars = 20;
  static constexpr int kCodeChars = 30;
  static constexpr int kCodeChars12Call = 16;
  static constexpr uint32_t kTopupWaitMs = 15000;
  // The overlay outlives the gateway call's own time-out (30 s) a little.
  static constexpr uint32_t kGatewayOverlayMs = 35000;

  VXScene_shop();

  // Rebuilds page `page` (-1 keeps the current one; 0 becomes 5).
  void SetIndex(int page);
  int Page() const { return m_page; }
  // The tab highlighted: the page's, the ruby tab for pages 5-9.
  int SelectedTab() const;

  // 0 when the form may go out, else the language message that asks for more: 12 (a
  // serial and a PIN) when a two-field channel's serial or PIN has 5 characters or
  // fewer, 11 (a PIN) for a one-field channel's PIN.
  static int CheckTopUpFields(bool two_fields, const char* serial, const char* code);
  // The box text of a gateway answer that is not 0: a heading, then for codes 100-109
  // the reason (language message code - 87); for a call that failed, what went wrong.
  static std::string TopUpFailureText(int code, const std::string& failure);

  // GameScene
  void OnInvalidate(int reason) override;
  // Every frame: the balance texts follow the balances.
  int Update() override;

 protected:
  int BuildWidgets() override;
  void DrawOverWidgets() override;
  void OnClick(int id) override;
  void OnRowClick(int list, int index) override;
  void OnShown() override;

 private:
  void TopUp();
  void OnVerifyRecord(Packet& reply);
  void OnNoVerifyRecord();
  void OnGatewayAnswer(int code, const std::string& failure);
  void ClearForm();
  void ForgetCard();
  static uint32_t FramesPresented();

  int m_page = 5;
  int m_topup_channel = 0;
  std::string m_serial, m_code;  // the card being paid, until its verify record came
  bool m_gateway_busy = false;   // the gateway call is out on a worker
  // The balances as last shown (their texts are made again when they change).
  int32_t m_shown_rubies = -1;
  int64_t m_shown_chips = -1;
};
