/*
 * Reads a contacts file the player picks, checks it and keeps a copy in the data folder, and reads
 * that copy back on later runs. Choose posts RunChooser to the after-frame work. RunChooser shows
 * the GTK file dialog and passes the chosen path to Import. Import reads the file through
 * ReadCapped, parses it with ReadVCards and, when the file holds contacts, writes the unparsed
 * bytes atomically to StorePath. Load reads that same path through the same ReadCapped and
 * ReadVCards path. Errors end as a message box built by ErrorNotice and Notice; success tells the
 * friend scene.
 */
#include "platform/GameContacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/GameAfterFrame.h"
#include "app/GameHooks.h"
#include "app/GameLogic.h"
#include "app/LanguageMessages.h"
#include "app/VXSceneIds.h"
#include "framework/Log.h"
#include "framework/Paths.h"
#include "web/ZBWebView.h"

namespace {

// Texts the message table has no entry for, in the two editions.
constexpr EditionText kChooserTitle = {"เลือกไฟล์รายชื่อผู้ติดต่อ (vCard .vcf)", "연락처 파일 선택 (vCard .vcf)"};
constexpr EditionText kCancel = {"ยกเลิก", "취소"};
constexpr EditionText kOpen = {"เปิด", "열기"};
constexpr EditionText kVCardFilter = {"รายชื่อผู้ติดต่อ vCard (*.vcf)", "vCard 연락처 (*.vcf)"};
constexpr EditionText kAllFilter = {"ทุกไฟล์", "모든 파일"};
constexpr EditionText kNoChooser = {"ไม่สามารถเปิดหน้าต่างเลือกไฟล์ได้", "파일 선택 창을 열 수 없습니다."};
constexpr EditionText kTooLarge = {"ไฟล์นี้ใหญ่เกิน 4 MB", "파일이 4MB보다 큽니다."};
constexpr EditionText kNotVCard = {"ไฟล์นี้ไม่ใช่ไฟล์รายชื่อ vCard (.vcf)", "vCard(.vcf) 연락처 파일이 아닙니다."};
constexpr EditionText kUnreadable = {"ไม่สามารถอ่านไฟล์นี้ได้", "이 파일을 읽을 수 없습니다."};
constexpr EditionText kNoContacts = {"ไม่พบรายชื่อที่มีเบอร์โทรศัพท์ในไฟล์นี้",
                                     "이 파일에는 전화번호가 있는 연락처가 없습니다."};
constexpr EditionText kNotStored = {"ไม่สามารถบันทึกรายชื่อผู้ติดต่อได้", "연락처를 저장할 수 없습니다."};

// A file that is not text and a file that is not a vCard get the same notice; any error not
// listed, such as kUnreadable, falls to the default.
const EditionText& ErrorNotice(VCardError error) {
  switch (error) {
    case VCardError::kTooLarge: return kTooLarge;
    case VCardError::kNotText:
    case VCardError::kNotVCard: return kNotVCard;
    case VCardError::kNoContacts: return kNoContacts;
    case VCardError::kNotStored: return kNotStored;
    default: return kUnreadable;
  }
}

void Notice(const EditionText& text) {
  if (GameLogic* logic = GameLogic::InstanceIfAny())
    logic->Hooks().notices->PushBox(LangMessage(0), 0, EditionOf(text), 1, 0);
}

// The whole of a regular file of at most kVCardMaxFileBytes; the error otherwise. A
// named pipe or a device is refused before it is read, and the reading stops one byte
// past the limit whatever the file claims.
VCardError ReadCapped(const std::string& path, std::string* out) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, so the S_ISREG check can
  // refuse it. O_CLOEXEC keeps the descriptor out of any program spawned meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return VCardError::kUnreadable;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return VCardError::kUnreadable;
  }
  // This check uses the size the file reports, and the check after each read below catches a file
  // that grows or reports too little. Because that check runs after each 64 KiB read, the data can
  // pass the limit by up to one read before it is refused.
  if (static_cast<unsigned long long>(st.st_size) > kVCardMaxFileBytes) {
    close(fd);
    return VCardError::kTooLarge;
  }
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return VCardError::kUnreadable;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
    if (data.size() > kVCardMaxFileBytes) {
      close(fd);
      return VCardError::kTooLarge;
    }
  }
  // `*out` is written only on success; every error return leaves it as the caller had it.
  close(fd);
  *out = std::move(data);
  return VCardError::kNone;
}

}  // namespace

std::string GameContacts::StorePath() { return DataDir() + "/" + kStoreName; }

VCardResult GameContacts::Load() {
  VCardResult result;
  const std::string path = StorePath();
  struct stat st {};
  // Any stat failure, not only a missing file, counts as "never stored" and gives an empty result
  // with no error.
  if (stat(path.c_str(), &st) != 0) return result;  // never stored
  std::string data;
  result.error = ReadCapped(path, &data);
  // ReadVCards replaces the whole result, error included, so the read error set above is kept only
  // when reading failed.
  if (result.error == VCardError::kNone) result = ReadVCards(data);
  if (result.error != VCardError::kNone)
    Log(LOG_WARNING, "[WARNING]: GameContacts::Load| the stored contacts are %s", VCardErrorText(result.error));
  return result;
}

VCardResult GameContacts::Import(const std::string& path) {
  VCardResult result;
  std::string data;
  result.error = ReadCapped(path, &data);
  if (result.error == VCardError::kNone) result = ReadVCards(data);
  // A parse without error but with no contacts becomes kNoContacts, so an empty file never
  // replaces an earlier copy.
  if (result.error == VCardError::kNone && result.contacts.empty()) result.error = VCardError::kNoContacts;
  // The raw bytes are stored, not the parsed contacts, so Load parses the copy again each time.
  if (result.error == VCardError::kNone && !WriteFileAtomic(StorePath(), data)) result.error = VCardError::kNotStored;
  if (result.error != VCardError::kNone) {
    Log(LOG_WARNING, "[WARNING]: GameContacts::Import| the chosen file: %s", VCardErrorText(result.error));
    return result;
  }
  Log(LOG_TRACE, "GameContacts::Import| %zu contacts stored (%d cards skipped%s)", result.contacts.size(),
      result.skipped, result.truncated ? ", the rest of the file left out" : "");
  return result;
}

bool GameContacts::Choose() {
  // A dialog that is already open refuses a second one with the same notice as a missing display.
  if (!GtkModal::Init() || GtkModal::IsOpen()) {
    Log(LOG_WARNING, "[WARNING]: GameContacts::Choose| no file chooser on this display");
    Notice(kNoChooser);
    return false;
  }
  GameAfterFrame::Post(&GameContacts::RunChooser);
  Log(LOG_TRACE, "GameContacts::Choose| the file chooser opens after this frame");
  return true;
}

namespace {
constexpr int kChooserWidth = 900, kChooserHeight = 600;
}  // namespace

void GameContacts::RunChooser() {
  // Choose's checks are repeated because another modal may have opened between the post and this
  // run; here it returns without a notice.
  if (GtkModal::IsOpen() || !GtkModal::Init()) return;
  const char* const vcard[] = {"*.vcf", "*.VCF", "*.vcard", "*.VCARD"};
  const char* const any[] = {"*"};
  const TolvanFileFilter filters[] = {{EditionOf(kVCardFilter), vcard, 4}, {EditionOf(kAllFilter), any, 1}};
  const WebViewArea area = GtkModal::CentredOnGameWindow(kChooserWidth, kChooserHeight);
  TolvanFileChoice choice{};
  choice.title = EditionOf(kChooserTitle);
  choice.cancel_label = EditionOf(kCancel);
  choice.open_label = EditionOf(kOpen);
  choice.filters = filters;
  choice.filter_count = 2;
  choice.folder = nullptr;  // the player's home folder
  choice.area = TolvanWebRect{area.x, area.y, area.width, area.height};
  Log(LOG_TRACE, "GameContacts::RunChooser| open");
  std::string path;
  if (!GtkModal::ChooseFile(choice, &path) || path.empty()) {
    Log(LOG_TRACE, "GameContacts::RunChooser| cancelled");
    return;
  }
  const VCardResult result = Import(path);
  if (result.error != VCardError::kNone) {
    Notice(ErrorNotice(result.error));
    return;
  }
  // The scene is invalidated only after a successful import; every failure above returns after its
  // notice.
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->Hooks().scenes->Invalidate(kSceneFriend, kChangeContacts);
}
