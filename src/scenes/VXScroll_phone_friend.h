#pragma once
// The list of the friend scene's invitation page: one VXSItem_phone_friend per contact
// that may be invited, that is every contact whose phone was not invited within the
// last 7 days (GameSharedData's phone book), in the order of the contacts file, at most
// kMaxRows of them (a scroll box holds 512 items).
//
// Main thread only, like the scene that owns it.
#include <cstddef>
#include <vector>

#include "platform/VCardReader.h"
#include "scenes/SceneList.h"

class VXSItem_phone_friend;

class VXScroll_phone_friend : public SceneList {
 public:
  static constexpr int kMaxRows = 500;

  VXScroll_phone_friend(int id, int l, int t, int r, int b, bool vertical) : SceneList(id, l, t, r, b, vertical) {}

  // Empties the list and adds the rows of `contacts` that may be invited; returns how
  // many rows it added.
  int Fill(const std::vector<VCardContact>& contacts);
  // Rows not hidden (not invited since the fill).
  int OfferedCount();
  VXSItem_phone_friend* PhoneRow(int index);
};
