#pragma once
// The controls of a screen that is not on the scene kit (the login and lobby modes, the
// notice box, the mini-game), named by ids as a scene's and the table's are: the screen
// keeps one constant table with a row per control (its id and the member that is the
// control, plus whatever the screen wants beside them: a trace name, a picture, a place),
// and its OnEvent turns the sender into the id with `ControlIdOf`, so that its reactions
// are `OnClick(id)`, a switch over ids.
//
// A row type is any struct with `int id` and `control`, a pointer to a member of the
// owner that is an event control; `ControlRow` is the plain one. Main thread only.
#include <cstddef>

#include "ui/ZBEventCtrl.h"

template <class Owner, class Control>
struct ControlRow {
  int id;
  Control Owner::*control;
};

// The id of the row whose control is `sender`, -1 when no row's is.
template <class Owner, class Row, size_t N>
int ControlIdOf(Owner& owner, const Row (&rows)[N], const ZBEventCtrl* sender) {
  for (const Row& row : rows) {
    const ZBEventCtrl* control = &(owner.*row.control);
    if (control == sender) return row.id;
  }
  return -1;
}

// The control of row `row` of the owner.
template <class Owner, class Row>
auto& ControlOf(Owner& owner, const Row& row) {
  return owner.*row.control;
}

// True when every row's id is its index, from 0 and once each, and there are `count`
// rows (for a static_assert beside the table).
template <class Row, size_t N>
constexpr bool ControlIdsInOrder(const Row (&rows)[N], int count) {
  int i = 0;
  for (const Row& row : rows)
    if (row.id != i++) return false;
  return i == count;
}
