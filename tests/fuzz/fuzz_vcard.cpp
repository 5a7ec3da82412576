// Arbitrary bytes as a contacts file: the reader must end, keep to its limits, and give
// only names that are valid UTF-8 within their length and phones in their stored form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/VCardReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const VCardResult r = ReadVCards(std::string_view(reinterpret_cast<const char*>(data), size));
  if (r.contacts.size() > kVCardMaxContacts) std::abort();
  if (r.error != VCardError::kNone && !r.contacts.empty()) std::abort();
  for (const VCardContact& c : r.contacts) {
    if (c.phone.empty() || NormalisePhone(c.phone) != c.phone) std::abort();
    if (!IsValidUtf8(c.name) || c.name.size() > kVCardMaxNameBytes) std::abort();
  }
  return 0;
}
