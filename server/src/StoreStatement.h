/*
 * Owns one prepared sqlite3_stmt and cannot be copied: the constructor prepares it, the bind
 * helpers, Step and the column readers act on it, and the destructor finalises it. A failed
 * prepare logs SQLite's message and leaves the handle null, which operator bool reports, so
 * callers test the object before binding.
 */
#pragma once
// A prepared SQLite statement that finalises itself, for the Store's files.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "framework/Log.h"

namespace tsrv {

class StoreStatement {
 public:
  StoreStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
      Log(LOG_WARNING, "[WARNING]: Store | prepare failed: %s", sqlite3_errmsg(db));
      st_ = nullptr;
    }
  }
  ~StoreStatement() { sqlite3_finalize(st_); }
  StoreStatement(const StoreStatement&) = delete;
  StoreStatement& operator=(const StoreStatement&) = delete;
  explicit operator bool() const { return st_ != nullptr; }
  sqlite3_stmt* get() { return st_; }
  void Text(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so s may be destroyed before Step runs.
    sqlite3_bind_text(st_, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  void Int(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
  void Null(int i) { sqlite3_bind_null(st_, i); }
  int Step() { return sqlite3_step(st_); }
  // Ready to run again with new bindings (a statement kept prepared).
  void Reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  int64_t Column64(int i) { return sqlite3_column_int64(st_, i); }
  std::string ColumnText(int i) {
    const unsigned char* t = sqlite3_column_text(st_, i);
    // The length comes from sqlite3_column_bytes, read after the text call, so embedded NULs are
    // kept; an SQL NULL gives an empty string.
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st_, i)))
             : std::string();
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace tsrv
