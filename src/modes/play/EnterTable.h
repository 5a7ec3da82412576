#pragma once
#include <cstdint>

#include "modes/play/TableModel.h"
#include "net/messages/VXTableRecords.h"

class GameMode;

// The one way other code reaches the table screen: bring the player to a table, read the
// table as it stands, and the few things the program's wiring asks of it. Nothing else of
// modes/play is meant to be included outside it.
//
// Threads: main thread only, like the table screen.

// The tournament a table belongs to, as its entry answer and the last push told it.
struct TableTournament {
  VXType_tournament_info info;
  VXType_tournament_progress progress;
};

// The table an entry answer seated the player at (`value` is the answer's value; a
// tournament table carries its tournament): the table screen takes it and is the next
// mode. Returns false when the program runs no table mode.
bool EnterTable(const VXType_room_info& room, int32_t value, const TableTournament* tournament = nullptr);

// The table as the client knows it (read only); null while there is no table screen.
const TableModel* CurrentTable();

// The program's wiring: the table screen (created on first use) and its end.
GameMode* TableMode();
void DestroyTableMode();
// The server changed the own account (money, items): the own seat shows it.
void RefreshOwnSeat();
