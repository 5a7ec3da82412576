/*
 * A table popup listing shop offers under two tabs. SetIndex rebuilds the list from the shared
 * catalogue for the popular or the all page; OnShown, the tab buttons and model changes while
 * shown all call it. A row tap opens the purchase popup with that row's offer.
 */
#include "scenes/VXScene_table_shop.h"

#include "app/GameSharedData.h"
#include "framework/Log.h"
#include "scenes/VXSItem_shop.h"
#include "ui/GLButtonImage.h"

namespace {

using S = VXScene_table_shop;
constexpr SceneWidget kLayout[] = {
    Picture("popup_side.png", 0, 0),
    List(S::kRows, 10, 190, 610, 710),
    // Captions on the plates' body under the gloss band, at a size that fits it.
    Button(S::kPopular, "btn_n_b.png", 40, 95, 140, 18, LabelStyle::kLight),
    Button(S::kAll, "btn_n_b.png", 240, 95, 141, 18, LabelStyle::kLight),
    Title(61, 250, 45, 32),
    Close("btn_close_b.png", 511, 10),
};

}  // namespace

VXScene_table_shop::VXScene_table_shop() : GameScene(kSceneTableShop, kLayout) {}

void VXScene_table_shop::OnShown() { SetIndex(show_param); }

void VXScene_table_shop::OnInvalidate(int reason) {
  // A model change while shown rebuilds the current page from the catalogue.
  if (reason == kChangeModel && IsShow()) SetIndex(-1);
}

void VXScene_table_shop::SetIndex(int page) {
  const int arg = page;
  // Any value other than kPageAll or -1 becomes the popular page; for example, 5 shows popular.
  if (page != -1) m_page = page == kPageAll ? kPageAll : kPagePopular;
  show_param = m_page;
  int rows = 0;
  if (SceneList* list = ListOf(kRows)) {
    // The rows are rebuilt from scratch on every call.
    list->Clear();
    const auto offers = OffersOfPage(GameSharedData::Instance()->m_catalogue, m_page == kPageAll ? kTableAll : kTablePopular);
    for (const VXShopOffer& o : offers) list->AddRow(new VXSItem_table_shop_item(o));
    rows = list->RowCount();
  }
  Log(LOG_WARNING, "VXScene_table_shop::SetIndex(%d:%d) BEGIN 4", m_page, arg);
  Log(LOG_TRACE, "VXScene_table_shop::SetIndex| page %d, %d rows", m_page, rows);
}

void VXScene_table_shop::DrawOverWidgets() { DrawSelectedTab(ButtonOf(m_page == kPageAll ? kAll : kPopular)); }

void VXScene_table_shop::OnClick(int id) {
  if (id == kPopular) SetIndex(kPagePopular);
  if (id == kAll) SetIndex(kPageAll);
}

void VXScene_table_shop::OnRowClick(int list, int index) {
  if (list != kRows) return;
  SceneList* l = ListOf(kRows);
  // The cast holds because SetIndex adds only VXSItem_table_shop_item rows to this list.
  auto* row = l ? static_cast<VXSItem_table_shop_item*>(l->Row(index)) : nullptr;
  if (row) ShowWith<kSceneItemBuy>(row->offer);
}
