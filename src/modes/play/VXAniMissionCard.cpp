/*
 * When the flash ends, an occupied seat gets the final step.
 */
#include "modes/play/VXAniMissionCard.h"

#include "modes/play/TableView.h"

void VXAniMissionCard::OnStop() {
  if (!m_mode || !m_mode->Model().Player(m_seat)) return;
  m_mode->Ani_Mission_Final(m_event, m_carried, m_seat2, m_event2);
}
