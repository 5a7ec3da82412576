#pragma once
// Contacts from a vCard file (versions 2.1, 3.0 and 4.0), as phones and address-book
// programs export them: for each card its display name and the one phone number an
// invitation goes to.
//
// What is read:
//  - the file must be text: at most kMaxFileBytes, no NUL byte, and its first line that
//    is not blank must be BEGIN:VCARD; otherwise nothing is read and `error` says why;
//  - lines end with CRLF or LF; a line starting with a space or a tab continues the one
//    before (folding); a quoted-printable value ending in "=" goes on on the next line;
//  - property names and parameters are case-insensitive, a group prefix ("item1.TEL")
//    is ignored, parameter values may be quoted;
//  - the name: FN, else the given and family parts of N, else the phone number itself;
//    quoted-printable values are decoded, a CHARSET other than UTF-8 is converted
//    (iconv), backslash escapes are undone, line breaks and control characters become
//    spaces, and the name is cut to kMaxNameBytes on a character boundary. A value that
//    is not valid UTF-8 once decoded is not used;
//  - the phone: among the card's TEL lines (fax and pager numbers left out) a mobile one
//    marked preferred, else a mobile one, else one marked preferred, else the first;
//    "tel:" addresses are taken as their number; see NormalisePhone;
//  - a card without a usable phone, a card the file ends inside and a second card with
//    a number already read are skipped (counted in `skipped`); cards nested in a card
//    (2.1's AGENT) belong to it and are not contacts; at most kMaxContacts are read
//    (`truncated` then).
//
// Pure functions: any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct VCardContact {
  std::string name;   // UTF-8, one line
  std::string phone;  // NormalisePhone's form
};

// Why nothing was read (the readers of files add the last three).
enum class VCardError { kNone, kTooLarge, kNotText, kNotVCard, kUnreadable, kNoContacts, kNotStored };
// The reason in words, for the log.
const char* VCardErrorText(VCardError error);

struct VCardResult {
  std::vector<VCardContact> contacts;
  int skipped = 0;
  bool truncated = false;
  VCardError error = VCardError::kNone;
};

constexpr size_t kVCardMaxFileBytes = 4u << 20;
constexpr size_t kVCardMaxContacts = 2000;
constexpr size_t kVCardMaxNameBytes = 96;

VCardResult ReadVCards(std::string_view text);

// A phone number as it is stored and compared: its digits (Thai digits as the digits
// they stand for), with a leading "+" when it was written in the international form. Spaces, hyphens, dots, slashes and brackets
// are dropped; a "tel:" prefix and anything after a ";" (an address's parameters) are
// ignored. Empty when anything else is in it or it has fewer than 3 or more than 20
// digits.
std::string NormalisePhone(std::string_view value);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(std::string_view text);
