/*
 * Reveals a seat's dealt cards when the deal's flight ends.
 */
#include "modes/play/VXStartAni.h"

#include "framework/Clock.h"
#include "modes/play/TableView.h"

void VXStartAni::OnStop() {
  if (!m_mode) return;
  GameVXPlayer* player = m_mode->Model().Player(m_seat);
  if (!player) return;
  const uint32_t now = GetTickMs();
  // Setting now on every held card shows them all at once.
  player->hand.Set_All_Anim_Time(now);
  player->pickup.Set_All_Anim_Time(now);
}
