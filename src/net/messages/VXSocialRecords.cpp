/*
 * Writes and reads the zero-padded text fields of the social records, cutting overlong text
 * between UTF-8 characters.
 */
#include "net/messages/VXSocialRecords.h"

#include <cstring>

std::string Utf8Prefix(const std::string& text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t n = max_bytes;
  // Back off continuation bytes (10xxxxxx) so the cut falls before a lead byte.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

void PutRecordText(uint8_t* raw, size_t off, size_t width, const std::string& text) {
  if (width == 0) return;
  std::memset(raw + off, 0, width);
  // One byte stays free so the field always ends in a zero.
  const std::string fit = Utf8Prefix(text, width - 1);
  std::memcpy(raw + off, fit.data(), fit.size());
}

std::string RecordText(const uint8_t* raw, size_t off, size_t width) {
  const char* s = reinterpret_cast<const char*>(raw + off);
  // A field with no zero byte yields all width bytes.
  return std::string(s, strnlen(s, width));
}
