#pragma once
// A prepared SQLite statement that finalises itself, for the store's queries.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "framework/Log.h"

namespace tsrv {

// A prepared statement that finalises itself.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
      Log(LOG_WARNING, "[WARNING]: Store | prepare failed: %s", sqlite3_errmsg(db));
      st_ = nullptr;
    }
  }
  ~Stmt() { sqlite3_finalize(st_); }
  explicit operator bool() const { return st_ != nullptr; }
  sqlite3_stmt* get() { return st_; }
  void Text(int i, const std::string& s) {
    sqlite3_bind_text(st_, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  void Int(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
  int Step() { return sqlite3_step(st_); }

 private:
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace tsrv
