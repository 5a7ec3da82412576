#pragma once

// A report of where the program's memory goes, asked for from outside: SIGUSR1 makes
// the main loop log one line "MemoryReport | textures <KiB> KiB in <n>, heap <KiB> KiB
// in use, resident <KiB> KiB, peak <KiB> KiB" at its next pass (tests/bench's memory
// measure sends it at the title, the lobby and a table). The handler only sets a flag;
// the line is made on the main thread, which owns the texture records.
class MemoryReport {
 public:
  // Installs the SIGUSR1 handler; 1 on success.
  static int InstallSignal();
  // Called by the main loop each pass: logs the line when one was asked for.
  static void LogIfAsked();
  // The line's figures now (main thread).
  static void Log();
};
