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

#if defined(__has_include)
#if __has_include(<gtk/gtk.h>)
#include <gtk/gtk.h>
#define TOLVAN_HAVE_GTK 1
#endif
#endif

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
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return VCardError::kUnreadable;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return VCardError::kUnreadable;
  }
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
  if (stat(path.c_str(), &st) != 0) return result;  // never stored
  std::string data;
  result.error = ReadCapped(path, &data);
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
  if (result.error == VCardError::kNone && result.contacts.empty()) result.error = VCardError::kNoContacts;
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
  if (!GtkModal::Init() || GtkModal::IsOpen()) {
    Log(LOG_WARNING, "[WARNING]: GameContacts::Choose| no file chooser on this display");
    Notice(kNoChooser);
    return false;
  }
  GameAfterFrame::Post(&GameContacts::RunChooser);
  Log(LOG_TRACE, "GameContacts::Choose| the file chooser opens after this frame");
  return true;
}

#ifdef TOLVAN_HAVE_GTK

namespace {
constexpr int kChooserWidth = 900, kChooserHeight = 600;

struct ChooserState {
  bool finished = false;
  gint response = GTK_RESPONSE_CANCEL;
  std::string path;
};

void OnChooserResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<ChooserState*>(data);
  state->finished = true;
  state->response = response;
  // Read now: the modal loop destroys the dialog once it sees `finished`.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      state->path = name;
      g_free(name);
    }
  }
}

void AddFilter(GtkWidget* dialog, const char* name, std::initializer_list<const char*> patterns) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  for (const char* p : patterns) gtk_file_filter_add_pattern(filter, p);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
}
}  // namespace

void GameContacts::RunChooser() {
  if (GtkModal::IsOpen() || !GtkModal::Init()) return;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(EditionOf(kChooserTitle), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                  EditionOf(kCancel), GTK_RESPONSE_CANCEL, EditionOf(kOpen),
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  AddFilter(dialog, EditionOf(kVCardFilter), {"*.vcf", "*.VCF", "*.vcard", "*.VCARD"});
  AddFilter(dialog, EditionOf(kAllFilter), {"*"});
  if (const char* home = g_get_home_dir()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), home);
  // The chooser takes the size it last had (or one from its font, larger than a small
  // screen) when it is mapped: it is given its size again after that.
  g_signal_connect_after(dialog, "map", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                           gtk_window_resize(GTK_WINDOW(w), kChooserWidth, kChooserHeight);
                         }), nullptr);
  ChooserState state;
  g_signal_connect(dialog, "response", G_CALLBACK(OnChooserResponse), &state);
  Log(LOG_TRACE, "GameContacts::RunChooser| open");
  GtkModal::Run(dialog, GtkModal::CentredOnGameWindow(kChooserWidth, kChooserHeight), &state.finished);
  if (state.response != GTK_RESPONSE_ACCEPT || state.path.empty()) {
    Log(LOG_TRACE, "GameContacts::RunChooser| cancelled");
    return;
  }
  const VCardResult result = Import(state.path);
  if (result.error != VCardError::kNone) {
    Notice(ErrorNotice(result.error));
    return;
  }
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->Hooks().scenes->Invalidate(kSceneFriend, kChangeContacts);
}

#else  // no GTK in this build

void GameContacts::RunChooser() { Notice(kNoChooser); }

#endif
