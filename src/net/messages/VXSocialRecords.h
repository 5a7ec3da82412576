#pragma once
// The message record of the mail exchanges (list 184, read 186) and the text fields of the
// social records, shared by the client and the local server. Texts in these records are
// zero padded and always end inside their field; a text cut to fit is cut between UTF-8
// characters, never inside one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/messages/VXTableRecords.h"

// Writes `text` into the `width`-byte field at `off` of `raw`: at most width - 1 bytes,
// cut at a character boundary, zero padded.
void PutRecordText(uint8_t* raw, size_t off, size_t width, const std::string& text);
// The text of a `width`-byte field (up to its first zero byte, at most width bytes).
std::string RecordText(const uint8_t* raw, size_t off, size_t width);
// The longest start of `text` of at most `max_bytes` bytes that ends between characters.
std::string Utf8Prefix(const std::string& text, size_t max_bytes);

// A message between players (288 bytes).
struct VXType_mail : VXRawRecord<288> {
  static constexpr size_t kSenderId = 12;
  static constexpr size_t kSenderName = 42;
  static constexpr size_t kSenderMark = 92;
  static constexpr size_t kRecipientId = 96;
  static constexpr size_t kRecipientName = 126;
  static constexpr size_t kRecipientMark = 176;
  static constexpr size_t kTextStart = 180;  // the start of the text (text 100)
  static constexpr size_t kTextStartSize = 100;
  static constexpr size_t kTime = 280;
  static constexpr size_t kIdSize = 30;
  static constexpr size_t kNameSize = 50;

  int32_t MailId() const { return Get(0); }
  void SetMailId(int32_t v) { Put(0, v); }
  int32_t Kind() const { return Get(8); }  // 1: always treated as received
  void SetKind(int32_t v) { Put(8, v); }
  int32_t Time() const { return Get(kTime); }
  void SetTime(int32_t v) { Put(kTime, v); }
  int32_t ReadFlag() const { return Get(284); }
  void SetReadFlag(int32_t v) { Put(284, v); }
  std::string SenderId() const { return RecordText(raw, kSenderId, kIdSize); }
  std::string RecipientId() const { return RecordText(raw, kRecipientId, kIdSize); }
  std::string TextStart() const { return RecordText(raw, kTextStart, kTextStartSize); }
};

// The whole text of a message as 185 sends it and 186 returns it (text 1024).
constexpr size_t kMailTextSize = 1024;
