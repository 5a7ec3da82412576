/*
 * Rebuilds the invitation list from the contacts and reads it back: Fill creates the rows, and
 * OfferedCount and PhoneRow inspect them afterwards.
 */
#include "scenes/VXScroll_phone_friend.h"

#include "app/GameSharedData.h"
#include "scenes/VXSItem_phone_friend.h"

int VXScroll_phone_friend::Fill(const std::vector<VCardContact>& contacts) {
  Clear();
  const GameSharedData* d = GameSharedData::Instance();
  int added = 0;
  for (const VCardContact& c : contacts) {
    if (added >= kMaxRows) break;
    if (d->PhoneCounts(c.phone.c_str())) continue;
    AddRow(new VXSItem_phone_friend(c));
    ++added;
  }
  // The spacer follows the last contact row, and an empty list gets none, so its row count stays
  // 0.
  if (added > 0) AddSpacer(20);
  return added;
}

int VXScroll_phone_friend::OfferedCount() {
  int n = 0;
  for (int i = 0; i < RowCount(); ++i)
    if (GLScrollBoxItem* row = Row(i); row && !row->m_hidden) ++n;
  return n;
}

VXSItem_phone_friend* VXScroll_phone_friend::PhoneRow(int index) {
  return static_cast<VXSItem_phone_friend*>(Row(index));
}
