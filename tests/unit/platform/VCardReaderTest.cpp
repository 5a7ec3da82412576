// Contacts read from vCard files: what phones and address books write (versions 2.1,
// 3.0 and 4.0, folding, quoted-printable, charsets, escapes, several numbers per card),
// and hostile files (binary, huge, unterminated, endless folding), which must give an
// error or a bounded result, never a crash or a runaway.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/Paths.h"
#include "platform/GameContacts.h"
#include "platform/VCardReader.h"
#include "unit/app/TempFolders.h"

namespace {

// Wraps body lines in BEGIN, VERSION and END with CRLF endings. The body must end with its own
// line break, because END is appended directly after it.
std::string Card(const std::string& body, const std::string& version = "3.0") {
  return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + body + "END:VCARD\r\n";
}

// One input expected to yield exactly one contact with this name and phone; what labels the
// failure message.
struct Case {
  const char* what;
  std::string file;
  std::string name;
  std::string phone;
};

// The cases span versions 2.1 to 4.0, group prefixes, folding, quoted-printable with charset
// names, and escapes. Among several TEL lines the choice is a preferred mobile, then any mobile,
// then any other number, with fax and pager never chosen. The name falls back from FN to N (given
// name first) to the phone number itself. The lines of a nested AGENT card replace neither the
// outer name nor its number.
TEST(VCardReaderTest, ReadsTheNameAndThePhoneOfWhatExportersWrite) {
  const Case cases[] = {
      {"3.0 with FN and a typed TEL", Card("FN:Somchai Jaidee\r\nTEL;TYPE=CELL:081-234-5678\r\n"), "Somchai Jaidee",
       "0812345678"},
      {"4.0 with a tel: address and a quoted type list",
       Card("FN:Anong\r\nTEL;VALUE=uri;TYPE=\"cell,voice\";PREF=1:tel:+66-81-234-5678;ext=1\r\n", "4.0"), "Anong",
       "+66812345678"},
      {"LF line ends, lower-case names, a group prefix",
       "begin:vcard\nversion:3.0\nfn:Malee\nitem1.tel:+66 2 123 4567\nend:vcard\n", "Malee", "+6621234567"},
      {"a folded line (space and tab)", Card("FN:Somchai Jai\r\n dee Th\r\n\tai\r\nTEL:0811111111\r\n"),
       "Somchai Jaidee Thai", "0811111111"},
      {"Thai in UTF-8", Card("FN:สมชาย ใจดี\r\nTEL:0811111111\r\n"), "สมชาย ใจดี", "0811111111"},
      {"2.1 quoted-printable UTF-8 with a soft line break",
       Card("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E0=B8=AA=E0=B8=A1=\r\n=E0=B8=8A=E0=B8=B2=E0=B8=A2\r\n"
            "TEL;CELL:0822222222\r\n",
            "2.1"),
       "สมชาย", "0822222222"},
      {"2.1 bare QUOTED-PRINTABLE on N, given before family",
       Card("N;CHARSET=UTF-8;QUOTED-PRINTABLE:Jaidee;Somchai;;;\r\nTEL:0833333333\r\n", "2.1"), "Somchai Jaidee",
       "0833333333"},
      {"a TIS-620 name", Card("FN;CHARSET=TIS-620;ENCODING=QUOTED-PRINTABLE:=CA=C1\r\nTEL:0844444444\r\n", "2.1"),
       "สม", "0844444444"},
      {"escapes undone, a line break made a space", Card("FN:Smith\\, John\\nJr\\;\r\nTEL:0855555555\r\n"),
       "Smith, John Jr;", "0855555555"},
      {"a preferred mobile wins over the first and over a mobile",
       Card("FN:A\r\nTEL;TYPE=HOME:021111111\r\nTEL;TYPE=CELL:0861111111\r\nTEL;TYPE=CELL,PREF:0862222222\r\n"), "A",
       "0862222222"},
      {"a mobile wins over a preferred landline",
       Card("FN:B\r\nTEL;TYPE=WORK,PREF:021111111\r\nTEL;TYPE=CELL:0871111111\r\n"), "B", "0871111111"},
      {"fax and pager numbers are no invitation's",
       Card("FN:C\r\nTEL;TYPE=FAX:021111111\r\nTEL;TYPE=PAGER:022222222\r\nTEL;TYPE=HOME:023333333\r\n"), "C",
       "023333333"},
      {"no FN: the N parts", Card("N:Jaidee;Somchai;;;\r\nTEL:0881111111\r\n"), "Somchai Jaidee", "0881111111"},
      {"neither FN nor N: the number", Card("TEL:0891111111\r\n"), "0891111111", "0891111111"},
      {"a name that is not UTF-8 is not used", Card("FN:\xC0\x80" "bad\r\nN:Good;;;;\r\nTEL:0801111111\r\n"), "Good",
       "0801111111"},
      {"a base64 photo and other properties are passed over",
       Card("PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\r\n AAAQABAAD\r\nFN:D\r\nEMAIL:d@example.org\r\nTEL:0802222222\r\n"),
       "D", "0802222222"},
      {"a card nested in a card (AGENT) belongs to it",
       Card("FN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Secretary\r\nTEL:0809999999\r\nEND:VCARD\r\nTEL:0803333333\r\n", "2.1"),
       "Boss", "0803333333"},
      {"a UTF-8 byte order mark first", "\xEF\xBB\xBF" + Card("FN:E\r\nTEL:0804444444\r\n"), "E", "0804444444"},
  };
  for (const Case& c : cases) {
    const VCardResult r = ReadVCards(c.file);
    EXPECT_EQ(r.error, VCardError::kNone) << c.what;
    // ASSERT inside the loop ends the whole test, so later cases are not run once one case fails
    // to yield exactly one contact.
    ASSERT_EQ(r.contacts.size(), 1u) << c.what;
    EXPECT_EQ(r.contacts[0].name, c.name) << c.what;
    EXPECT_EQ(r.contacts[0].phone, c.phone) << c.what;
  }
}

// Of the six cards, two are kept. A card with no phone, a card with only a fax, and the repeat of
// the first number written with dashes are skipped; the repeat is skipped because normalising
// makes both numbers equal. The final BEGIN with no END is the fourth skip. truncated stays false,
// since it is kept for the contact limit.
TEST(VCardReaderTest, SkipsCardsWithoutAPhoneRepeatedNumbersAndAnUnterminatedLastCard) {
  const std::string file = Card("FN:One\r\nTEL:0811111111\r\n") + Card("FN:No phone\r\nEMAIL:x@example.org\r\n") +
                           Card("FN:Only a fax\r\nTEL;TYPE=FAX:021111111\r\n") +
                           Card("FN:One again\r\nTEL:081-111-1111\r\n") + "\r\n" + Card("FN:Two\r\nTEL:0822222222\r\n") +
                           "BEGIN:VCARD\r\nFN:Cut off\r\nTEL:0833333333\r\n";
  const VCardResult r = ReadVCards(file);
  EXPECT_EQ(r.error, VCardError::kNone);
  ASSERT_EQ(r.contacts.size(), 2u);
  EXPECT_EQ(r.contacts[0].name, "One");
  EXPECT_EQ(r.contacts[1].name, "Two");
  EXPECT_EQ(r.skipped, 4);
  EXPECT_FALSE(r.truncated);
}

// Each refused input gives its error and no contacts. Text before the first card makes the whole
// file refused, even though a valid card follows. A NUL anywhere gives kNotText, while 4096
// non-NUL bytes that form no card give kNotVCard. The header plus exactly kVCardMaxFileBytes bytes
// is over the limit.
TEST(VCardReaderTest, RefusesWhatIsNotAVCardFile) {
  struct Refusal {
    const char* what;
    std::string file;
    VCardError error;
  } cases[] = {
      {"empty", "", VCardError::kNotVCard},
      {"blank lines only", "\r\n\n  \n", VCardError::kNotVCard},
      {"another text first", "Name,Phone\nSomchai,0811111111\n" + Card("FN:A\r\nTEL:0811111111\r\n"),
       VCardError::kNotVCard},
      {"a NUL byte", Card("FN:A" + std::string(1, '\0') + "B\r\nTEL:0811111111\r\n"), VCardError::kNotText},
      {"binary without NUL", std::string(4096, '\xFF'), VCardError::kNotVCard},
      {"larger than the limit", "BEGIN:VCARD\r\n" + std::string(kVCardMaxFileBytes, 'x'), VCardError::kTooLarge},
  };
  for (const Refusal& c : cases) {
    const VCardResult r = ReadVCards(c.file);
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_TRUE(r.contacts.empty()) << c.what;
  }
}

TEST(VCardReaderTest, HostileShapesGiveABoundedResult) {
  // Endless folding and endless soft line breaks: one content line of megabytes, read
  // once (a quadratic reading would not end within the test's time-out).
  std::string folded = "BEGIN:VCARD\nFN:x";
  while (folded.size() < kVCardMaxFileBytes - 16) folded += "\n y";
  // The one FN line never reaches END:VCARD and the card has no phone, so the result is no error,
  // no contact and one skip.
  VCardResult r = ReadVCards(folded);
  EXPECT_EQ(r.error, VCardError::kNone);
  EXPECT_TRUE(r.contacts.empty());
  EXPECT_EQ(r.skipped, 1);

  std::string soft = "BEGIN:VCARD\nFN;QUOTED-PRINTABLE:";
  while (soft.size() < kVCardMaxFileBytes - 64) soft += "=41=\n";
  // The lone newline ends the FN value; an ordinary TEL and END then complete the card, so one
  // contact is expected.
  soft += "\nTEL:0811111111\nEND:VCARD\n";
  r = ReadVCards(soft);
  ASSERT_EQ(r.contacts.size(), 1u);
  EXPECT_LE(r.contacts[0].name.size(), kVCardMaxNameBytes);

  // Nesting without end, and a head of a million parameters.
  std::string nested;
  while (nested.size() < 1000000) nested += "BEGIN:VCARD\n";
  // About 83,000 BEGIN lines with no END: no contact may come out, and the reading must finish.
  r = ReadVCards(nested);
  EXPECT_TRUE(r.contacts.empty());
  // A property name followed by a million ';' separators before its colon.
  r = ReadVCards("BEGIN:VCARD\nFN" + std::string(1000000, ';') + ":x\nEND:VCARD\n");
  EXPECT_TRUE(r.contacts.empty());

  // More cards than are read.
  std::string many;
  // kVCardMaxContacts + 1 cards whose numbers differ through the counter, so none is skipped as a
  // repeat. Only the limit is kept, and truncated is set.
  for (size_t i = 0; i <= kVCardMaxContacts; ++i) many += Card("FN:P\nTEL:08" + std::to_string(10000000 + i) + "\n");
  r = ReadVCards(many);
  EXPECT_EQ(r.contacts.size(), kVCardMaxContacts);
  EXPECT_TRUE(r.truncated);
}

// Sixty 3-byte characters are 180 bytes. The stored name must fit kVCardMaxNameBytes, end on a
// character boundary (a multiple of 3 here) and stay valid UTF-8.
TEST(VCardReaderTest, ALongNameIsCutOnACharacterBoundary) {
  std::string thai;
  for (int i = 0; i < 60; ++i) thai += "ส";  // three bytes each
  const VCardResult r = ReadVCards(Card("FN:" + thai + "\r\nTEL:0811111111\r\n"));
  ASSERT_EQ(r.contacts.size(), 1u);
  EXPECT_LE(r.contacts[0].name.size(), kVCardMaxNameBytes);
  EXPECT_EQ(r.contacts[0].name.size() % 3, 0u);
  EXPECT_TRUE(IsValidUtf8(r.contacts[0].name));
}

// NormalisePhone keeps digits and one leading '+'. It drops spaces, dashes, dots, slashes and
// parentheses, any tel: or TEL: prefix and any ;ext= part, and turns Thai digits into ASCII
// digits. It returns "" for too few digits, letters, a '+' that is doubled or not first, 21
// digits, empty input, or codes with '*' and '#'.
TEST(VCardReaderTest, PhoneNumbersAreNormalisedOrRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"+66 81-234-5678", "+66812345678"}, {"(02) 123.4567", "021234567"}, {"tel:+1-555-0100;ext=12", "+15550100"},
      {"TEL:0811111111", "0811111111"},    {"  081/111 1111 ", "0811111111"}, {"12", ""},
      {"081abc1234", ""},                  {"++66811111111", ""},           {"081+1111111", ""},
      {"123456789012345678901", ""},       {"", ""},                         {"*101#", ""},
      {"๐๘๑-๒๓๔-๕๖๗๘", "0812345678"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalisePhone(in), out) << in;
}

// Plain ASCII, multi-byte text and a 4-byte sequence are accepted; each case marked false must be
// refused by the check.
TEST(VCardReaderTest, Utf8IsCheckedStrictly) {
  const std::pair<std::string, bool> cases[] = {
      {"สมชาย", true}, {"abc", true}, {"\xF0\x9F\x98\x80", true},
      {"\xC0\x80", false}, {"\xE0\x80\x80", false}, {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false}, {"\xE0\xB8", false}, {"\x80", false},
  };
  // PrintToString escapes the bytes, so a failing case shows up readably in the test output.
  for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text), valid) << testing::PrintToString(text);
}

// ---------------------------------------------------------------- the stored copy

class ContactsStoreTest : public ::testing::Test {
 protected:
  // Writes in binary mode so CRLF line ends reach the reader unchanged. The stream is a temporary,
  // flushed and closed at the end of the statement, before the path is returned.
  std::string Write(const std::string& name, const std::string& data) {
    const std::string path = folders.root + "/" + name;
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  // root holds the files a test chooses; data is the folder the store writes contacts.vcf into.
  testing_support::TempFolders folders;
};

// Import reads the chosen file and on success copies it to StorePath; Load reads only that copy.
// Deleting the chosen file afterwards must therefore not lose the contact.
TEST_F(ContactsStoreTest, AChosenFileIsCopiedIntoTheDataFolderAndReadFromThereLater) {
  EXPECT_TRUE(GameContacts::Load().contacts.empty()) << "nothing stored yet";
  const std::string chosen = Write("phone.vcf", Card("FN:Somchai\r\nTEL:0811111111\r\n"));
  const VCardResult imported = GameContacts::Import(chosen);
  ASSERT_EQ(imported.error, VCardError::kNone);
  ASSERT_EQ(imported.contacts.size(), 1u);
  EXPECT_EQ(GameContacts::StorePath(), folders.data + "/contacts.vcf");
  unlink(chosen.c_str());  // the original may go away: the copy stays
  const VCardResult later = GameContacts::Load();
  ASSERT_EQ(later.contacts.size(), 1u);
  EXPECT_EQ(later.contacts[0].phone, "0811111111");
}

// After one good import, each refused path must report its error while Load still returns the
// single stored contact. A blocking open of a FIFO with no writer waits for one, so the import has
// to refuse the pipe without opening it that way.
TEST_F(ContactsStoreTest, AFileWithoutContactsOrNotAFileLeavesTheStoredContactsAsTheyWere) {
  ASSERT_EQ(GameContacts::Import(Write("good.vcf", Card("FN:Kept\r\nTEL:0811111111\r\n"))).error, VCardError::kNone);
  const std::string fifo = folders.root + "/pipe.vcf";
  // Creates the pipe with owner read and write only; 0 means it was made.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Refusal {
    const char* what;
    std::string path;
    VCardError error;
  } cases[] = {
      {"no contact with a phone", Write("empty.vcf", Card("FN:Nobody\r\n")), VCardError::kNoContacts},
      {"not a vCard", Write("notes.txt", "hello\n"), VCardError::kNotVCard},
      {"a named pipe (never read, never waited on)", fifo, VCardError::kUnreadable},
      {"a folder", folders.root, VCardError::kUnreadable},
      {"missing", folders.root + "/gone.vcf", VCardError::kUnreadable},
      {"larger than the limit", Write("big.vcf", std::string(kVCardMaxFileBytes + 1, 'x')), VCardError::kTooLarge},
  };
  for (const Refusal& c : cases) {
    EXPECT_EQ(GameContacts::Import(c.path).error, c.error) << c.what;
    const VCardResult stored = GameContacts::Load();
    // ASSERT ends the test at the first case that disturbs the stored copy.
    ASSERT_EQ(stored.contacts.size(), 1u) << c.what;
    EXPECT_EQ(stored.contacts[0].name, "Kept") << c.what;
  }
}

}  // namespace
