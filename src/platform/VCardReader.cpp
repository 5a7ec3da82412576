/*
 * Reads contacts out of vCard text. ReadVCards first checks the size and looks for NUL bytes.
 * ContentLines then hands it one unfolded content line at a time, and ParseProperty splits each
 * line into a name, parameters and a value. TakeProperty fills the current Card from TEL, FN and N
 * lines, and the card becomes a contact at its outermost END if it has a phone number not seen
 * before. Text values pass through RawText (quoted-printable decoding, iconv conversion, UTF-8
 * check) and then DisplayText or NormalisePhone.
 */
#include "platform/VCardReader.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace {

// ASCII only: bytes outside a to z, including every byte of a multi-byte UTF-8 character, pass
// unchanged, so upper-casing never alters non-ASCII text.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Only spaces and tabs are trimmed; ContentLines has already removed the CR, and other whitespace
// stays.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// -1 marks a byte that is not a hex digit, which lets callers test both digits before decoding.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One content line taken apart: NAME;PARAM=VALUE;...:value.
struct Property {
  std::string name;                 // upper case, without its group
  std::vector<std::string> types;   // TYPE values and bare parameters, upper case
  std::string charset;              // upper case, empty when none
  bool quoted_printable = false;
  bool base64 = false;
  bool preferred = false;
  // Points into the line passed to ParseProperty, so it is valid only while that string lives and
  // stays unchanged.
  std::string_view value;
};

// The position of the colon that ends the name and parameters (quoted parameter values
// may hold colons), npos when there is none.
size_t ValueColon(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    // A quote toggles the state, so in X;P="a:b":v the colon inside the quotes is passed over and
    // the one before v is returned.
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

// Splits a comma list such as "work, cell" into WORK and CELL; empty items from ",," or a trailing
// comma are dropped.
void AddTypes(std::string_view list, std::vector<std::string>* types) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view one = Trim(list.substr(0, comma));
    if (!one.empty()) types->push_back(UpperCase(one));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

// Returns false when there is no unquoted colon or the name is empty; in the second case value is
// already set, so p may be partly filled.
bool ParseProperty(std::string_view line, Property* p) {
  const size_t colon = ValueColon(line);
  if (colon == std::string_view::npos) return false;
  std::string_view head = line.substr(0, colon);
  p->value = line.substr(colon + 1);
  // Parameters, split on semicolons outside quotes.
  std::vector<std::string_view> parts;
  bool quoted = false;
  size_t start = 0;
  // Running up to i == head.size() pushes the last part too, so parts always has at least one
  // element, and parts[0] below is the name.
  for (size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string_view name = Trim(parts[0]);
  // The group is whatever comes before the last dot, so item1.TEL gives TEL.
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  if (name.empty()) return false;
  p->name = UpperCase(name);
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string_view param = Trim(parts[i]);
    const size_t eq = param.find('=');
    if (eq == std::string_view::npos) {
      // vCard 2.1's bare parameters: a type, or an encoding.
      const std::string bare = UpperCase(param);
      if (bare == "QUOTED-PRINTABLE") p->quoted_printable = true;
      else if (bare == "BASE64") p->base64 = true;
      else if (!bare.empty()) p->types.push_back(bare);
      continue;
    }
    const std::string key = UpperCase(Trim(param.substr(0, eq)));
    std::string_view value = Trim(param.substr(eq + 1));
    // A value loses its quotes only when they enclose it at both ends; a lone quote stays.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key == "ENCODING") {
      const std::string e = UpperCase(value);
      if (e == "QUOTED-PRINTABLE") p->quoted_printable = true;
      else if (e == "B" || e == "BASE64") p->base64 = true;
    } else if (key == "CHARSET") {
      p->charset = UpperCase(value);
    } else if (key == "TYPE") {
      AddTypes(value, &p->types);
    } else if (key == "PREF") {
      p->preferred = true;  // vCard 4.0: PREF=1..100
    }
  }
  // A TYPE=PREF value or a bare PREF parameter ends up among the types, and either one also marks
  // the property preferred.
  for (const std::string& t : p->types)
    if (t == "PREF") p->preferred = true;
  return true;
}

// An = followed by two hex digits becomes one byte; an = without them is copied as it is. For
// example, "A=3DB" gives "A=B".
std::string DecodeQuotedPrintable(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '=' && i + 2 < v.size() && HexValue(v[i + 1]) >= 0 && HexValue(v[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(v[i + 1]) * 16 + HexValue(v[i + 2])));
      i += 2;
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

// `bytes` in `charset` as UTF-8; false when the charset is unknown or the bytes are not
// in it.
bool ToUtf8(const std::string& charset, const std::string& bytes, std::string* out) {
  // These names get no conversion: the bytes are copied, and RawText's UTF-8 check decides whether
  // they are usable.
  if (charset.empty() || charset == "UTF-8" || charset == "UTF8" || charset == "US-ASCII") {
    *out = bytes;
    return true;
  }
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result;
  // iconv takes a non-const char**, which is why a writable copy is made.
  std::vector<char> in(bytes.begin(), bytes.end());
  char* in_ptr = in.data();
  size_t in_left = in.size();
  bool ok = true;
  // Output goes through a 256-byte buffer; E2BIG only means the buffer filled, so its contents are
  // appended and the loop goes on. Any other error, such as an invalid or incomplete sequence,
  // fails the whole value and leaves out untouched.
  while (in_left > 0) {
    char buffer[256];
    char* out_ptr = buffer;
    size_t out_left = sizeof(buffer);
    const size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    result.append(buffer, sizeof(buffer) - out_left);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (ok) *out = std::move(result);
  return ok;
}

// The property's value as UTF-8 text, before the text escapes are undone; false when it
// cannot be read as text.
bool RawText(const Property& p, std::string* out) {
  // Base64 values are not read as text.
  if (p.base64) return false;
  const std::string bytes = p.quoted_printable ? DecodeQuotedPrintable(p.value) : std::string(p.value);
  std::string text;
  if (!ToUtf8(p.charset, bytes, &text) || !IsValidUtf8(text)) return false;
  *out = std::move(text);
  return true;
}

// The components of a structured value (N), split on semicolons that are not escaped.
std::vector<std::string> SplitComponents(const std::string& raw) {
  // Starts with one empty component, so an empty value gives one empty part. Escapes are copied
  // with their backslash, so an escaped semicolon stays inside its component and DisplayText
  // undoes the escape later. For example, Doe;John;;; gives Doe, John and three empty parts.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      parts.back() += raw.substr(i, 2);
      ++i;
    } else if (raw[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back() += raw[i];
    }
  }
  return parts;
}

// Escapes undone; line breaks and control characters become spaces, runs of spaces one,
// the ends trimmed, and the text cut on a character boundary.
std::string DisplayText(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // A backslash followed by n or N becomes a space; any other escaped character stands for
    // itself, so "Doe\, J." gives "Doe, J.". A trailing lone backslash is kept as it is.
    if (c == '\\' && i + 1 < raw.size()) {
      const char next = raw[++i];
      c = next == 'n' || next == 'N' ? ' ' : next;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    // Skipping a space at the start or after another space collapses runs and trims the front.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > kVCardMaxNameBytes) {
    size_t cut = kVCardMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

// The card being read: formatted comes from FN, structured from N, and phone is the best-ranked
// TEL so far.
struct Card {
  std::string formatted, structured;
  std::string phone;
  int phone_rank = 99;  // lower is better
};

void TakePhone(const Property& p, Card* card) {
  bool mobile = false;
  for (const std::string& t : p.types) {
    // A FAX or PAGER type rules the line out even when CELL is also among its types.
    if (t == "FAX" || t == "PAGER") return;
    if (t == "CELL") mobile = true;
  }
  std::string raw;
  if (!RawText(p, &raw)) return;
  const std::string phone = NormalisePhone(raw);
  if (phone.empty()) return;
  // Ranks: mobile and preferred 0, mobile 1, preferred 2, other 3. Only a strictly lower rank
  // replaces the number, so among equal ranks the first TEL stays; 99 means no phone yet.
  const int rank = (mobile ? 0 : 2) + (p.preferred ? 0 : 1);
  if (rank < card->phone_rank) {
    card->phone_rank = rank;
    card->phone = phone;
  }
}

void TakeProperty(const Property& p, Card* card) {
  std::string raw;
  if (p.name == "TEL") {
    TakePhone(p, card);
  } else if (p.name == "FN") {
    // Only the first FN that reads as text counts; later FN lines are ignored.
    if (card->formatted.empty() && RawText(p, &raw)) card->formatted = DisplayText(raw);
  } else if (p.name == "N") {
    if (card->structured.empty() && RawText(p, &raw)) {
      const std::vector<std::string> parts = SplitComponents(raw);
      // Family; given; additional; prefixes; suffixes: "given family" is how a contact
      // list shows a person.
      std::string given = parts.size() > 1 ? parts[1] : "";
      const std::string& family = parts[0];
      // Doe;John gives "John Doe", ;John gives "John", and Doe gives "Doe".
      card->structured = DisplayText(given.empty() ? family : (family.empty() ? given : given + " " + family));
    }
  }
}

// The file's content lines one at a time, with folding undone (one line in memory at a
// time, whatever the file holds).
class ContentLines {
 public:
  explicit ContentLines(std::string_view text) : m_text(text) {}

  // Returns false only when no physical line is left. Continuation lines are appended: a line
  // starting with a space or tab loses that one character, and after a quoted-printable value
  // ending in "=" the next line is appended whole.
  bool Next(std::string* line) {
    std::string_view physical;
    if (!Physical(&physical)) return false;
    line->assign(physical);
    // Where the value starts and whether it is quoted-printable, found once (the line
    // is scanned as it grows, never again from its start).
    size_t scanned = 0, colon = std::string::npos;
    bool quoted = false, quoted_printable = false;
    for (;;) {
      for (; colon == std::string::npos && scanned < line->size(); ++scanned) {
        const char c = (*line)[scanned];
        if (c == '"') {
          quoted = !quoted;
        } else if (c == ':' && !quoted) {
          colon = scanned;
          // The marker is searched for only in the name and parameters, once the colon is known,
          // so a value containing the word does not count.
          quoted_printable = UpperCase(std::string_view(*line).substr(0, colon)).find("QUOTED-PRINTABLE") !=
                             std::string::npos;
        }
      }
      const bool soft_break = quoted_printable && line->size() > colon + 1 && line->back() == '=';
      const size_t mark = m_pos;
      // At the end of the text, the line gathered so far is the last one.
      if (!Physical(&physical)) return true;
      if (soft_break) {
        // The soft line break of quoted-printable: the "=" goes, the next line follows.
        line->pop_back();
        line->append(physical);
      } else if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
        line->append(physical.substr(1));
      } else {
        // Rewinding makes the next call read this physical line again as the start of its own
        // content line.
        m_pos = mark;  // the start of the next content line
        return true;
      }
    }
  }

 private:
  // Yields the text up to the next LF, without the LF or a trailing CR, and moves m_pos past the
  // LF; a final line with no LF is returned too.
  bool Physical(std::string_view* out) {
    if (m_pos >= m_text.size()) return false;
    size_t end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos) end = m_text.size();
    std::string_view line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    *out = line;
    return true;
  }

  std::string_view m_text;
  size_t m_pos = 0;
};

}  // namespace

const char* VCardErrorText(VCardError error) {
  switch (error) {
    case VCardError::kNone: return "read";
    case VCardError::kTooLarge: return "larger than 4 MiB";
    case VCardError::kNotText: return "not a text file";
    case VCardError::kNotVCard: return "not a vCard file";
    case VCardError::kUnreadable: return "cannot be read";
    case VCardError::kNoContacts: return "no contact with a phone number";
    case VCardError::kNotStored: return "cannot be stored";
  }
  return "?";
}

bool IsValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    // The lead byte fixes the length. C0, C1 and F5 to FF are refused, which already excludes
    // overlong two-byte forms. The code point is rebuilt from the continuation bytes to catch
    // overlong three- and four-byte forms, surrogates and values past 10FFFF.
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    // A sequence cut off by the end of the text fails.
    if (i + static_cast<size_t>(len) > n) return false;
    for (int k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<size_t>(len);
  }
  return true;
}

std::string NormalisePhone(std::string_view value) {
  value = Trim(value);
  // "tel:+1-555-0100;ext=9" is cut to "+1-555-0100" here, and the loop then gives "+15550100".
  if (value.size() >= 4 && EqualsNoCase(value.substr(0, 4), "tel:")) {
    value.remove_prefix(4);
    value = value.substr(0, value.find(';'));
  }
  std::string out;
  int digits = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // Thai digits (U+0E50 to U+0E59) are the digits they stand for.
    if (c == '\xE0' && i + 2 < value.size() && value[i + 1] == '\xB9' &&
        static_cast<unsigned char>(value[i + 2]) >= 0x90 && static_cast<unsigned char>(value[i + 2]) <= 0x99) {
      // U+0E50 to U+0E59 are encoded as E0 B9 90 to E0 B9 99, so the third byte minus 0x90 is the
      // digit.
      c = static_cast<char>('0' + (static_cast<unsigned char>(value[i + 2]) - 0x90));
      i += 2;
    }
    if (c >= '0' && c <= '9') {
      out.push_back(c);
      ++digits;
    } else if (c == '+' && out.empty() && digits == 0) {
      out.push_back('+');
    } else if (c != ' ' && c != '-' && c != '.' && c != '/' && c != '(' && c != ')') {
      return std::string();
    }
  }
  // Only digits count toward the limits; the "+" does not.
  if (digits < 3 || digits > 20) return std::string();
  return out;
}

VCardResult ReadVCards(std::string_view text) {
  VCardResult result;
  if (text.size() > kVCardMaxFileBytes) {
    result.error = VCardError::kTooLarge;
    return result;
  }
  // A NUL byte anywhere is checked for over the whole text before any parsing.
  if (std::memchr(text.data(), '\0', text.size())) {
    result.error = VCardError::kNotText;
    return result;
  }
  // A UTF-8 byte order mark is dropped so that the first line can match BEGIN:VCARD.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  ContentLines lines(text);

  bool first = true;
  int depth = 0;
  Card card;
  std::unordered_set<std::string> seen;
  std::string line;
  while (lines.Next(&line)) {
    if (Trim(line).empty()) continue;
    Property p;
    const bool parsed = ParseProperty(line, &p);
    const bool begin = parsed && p.name == "BEGIN" && EqualsNoCase(Trim(p.value), "VCARD");
    const bool end = parsed && p.name == "END" && EqualsNoCase(Trim(p.value), "VCARD");
    // The first non-blank line alone decides whether the text is a vCard.
    if (first) {
      if (!begin) {
        result.error = VCardError::kNotVCard;
        return result;
      }
      first = false;
    }
    if (begin) {
      // Only the outermost BEGIN resets the card; a nested one only deepens, and its lines are
      // ignored because properties are taken at depth 1 only.
      if (depth++ == 0) card = Card();
      continue;
    }
    if (end) {
      if (depth == 0) continue;  // a stray END between cards
      if (--depth > 0) continue;
      const std::string name = !card.formatted.empty() ? card.formatted
                               : !card.structured.empty() ? card.structured
                                                          : card.phone;
      // A card with no phone counts as skipped, and so does a card whose normalised phone an
      // earlier card already gave; the first card with a number wins.
      if (card.phone.empty() || !seen.insert(card.phone).second) {
        ++result.skipped;
        continue;
      }
      // This is tested after the duplicate check, so truncated is set only when a new contact
      // beyond the limit appears, and reading stops there.
      if (result.contacts.size() >= kVCardMaxContacts) {
        result.truncated = true;
        break;
      }
      result.contacts.push_back(VCardContact{name, card.phone});
      continue;
    }
    if (depth == 1 && parsed) TakeProperty(p, &card);
  }
  if (first) result.error = VCardError::kNotVCard;  // nothing but blank lines
  if (depth > 0) ++result.skipped;  // the file ends inside a card
  return result;
}
