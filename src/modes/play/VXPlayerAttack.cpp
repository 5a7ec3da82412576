/*
 * Ends an item's flight by moving the target's mark of that item to the moment the flight stops.
 */
#include "modes/play/VXPlayerAttack.h"

#include "framework/Clock.h"
#include "modes/play/TableView.h"

void VXPlayerAttack::OnStop() {
  if (!m_mode || m_item < 0 || m_item >= kMarkedItems) return;
  if (m_target < 0 || m_target >= TableView::kSeats || !m_mode->Model().Player(m_target)) return;
  TableView::Reaction& r = m_mode->reaction[m_target];
  const uint32_t now = GetTickMs();
  // Only this item's mark still set in the future is pulled forward; another item's mark stays.
  if (r.item == m_item && static_cast<int32_t>(r.time - now) > 0) r.time = now;
}
