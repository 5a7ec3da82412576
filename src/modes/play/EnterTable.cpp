/*
 * Bridges other screens to the table screen's singleton: a tournament table is entered with its
 * tournament records and any other table with the answer's value, then the game logic is told to
 * switch to its play mode. The remaining functions read or drive the same instance.
 */
#include "modes/play/EnterTable.h"

#include "app/GameLogic.h"
#include "framework/Log.h"
#include "modes/play/GameModePlay.h"

bool EnterTable(const VXType_room_info& room, int32_t value, const TableTournament* tournament) {
  GameModePlay* play = GameModePlay::Instance();
  if (tournament)
    play->Enter_Tournament_Table(room, tournament->info, tournament->progress);
  else
    play->Enter_Room(room, value);
  GameLogic* logic = GameLogic::InstanceIfAny();
  GameMode* next = logic ? logic->PlayMode() : nullptr;
  // The table state is already loaded when this check fails, so a false return leaves it loaded
  // but never shown.
  if (!next) {
    Log(LOG_WARNING, "[WARNING]: EnterTable| no table play mode to go on to");
    return false;
  }
  logic->SetNextMode(next, -1);
  return true;
}

const TableModel* CurrentTable() {
  GameModePlay* play = GameModePlay::InstanceIfAny();
  return play ? &play->Model() : nullptr;
}

GameMode* TableMode() { return GameModePlay::Instance(); }

void DestroyTableMode() { GameModePlay::DestroyInstance(); }

void RefreshOwnSeat() { GameModePlay::Instance()->Refresh_Own_Profile(); }
