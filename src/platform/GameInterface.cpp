/*
 * Carries out the game's platform commands. These cover the device id kept in the settings, pages
 * and the updater handed to separate programs, and the social login, logout and player messages
 * that need a modal dialog. Game_Interface_Execute only records the dialog wanted in g_pending and
 * posts Game_Interface_AfterFrame, which runs it after the frame. The login dialog yields a token
 * that IdentityStep uses to fetch the identity and friends into g_social and m_social_token, then
 * hands the identity to the registered login handler. UploadFriends later sends those friends. The
 * Build functions lay packets out from the raw user record at fixed offsets.
 */
#include "platform/GameInterface.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "app/CRegistry.h"
#include "app/GameAfterFrame.h"
#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "net/IGameSession.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"
#include "platform/FacebookDialog.h"
#include "platform/FacebookGraph.h"
#include "web/WebAddress.h"
#include "web/ZBWebView.h"

#if defined(__has_include)
#if __has_include(<uuid/uuid.h>)
#include <uuid/uuid.h>
#define TOLVAN_HAVE_UUID 1
#endif
#endif

extern char** environ;

namespace {

constexpr char kDeviceIdSetting[] = "uuid";
constexpr size_t kDeviceIdTextMax = 64;

// A UUID text is 36 characters; with libuuid it must also parse, without libuuid only the length
// is checked.
bool IsUuidText(const char* text) {
#ifdef TOLVAN_HAVE_UUID
  uuid_t parsed;
  return std::strlen(text) == 36 && uuid_parse(text, parsed) == 0;
#else
  return std::strlen(text) == 36;
#endif
}

// 37 bytes hold the 36 characters and their terminator. Without libuuid this always fails, so Init
// leaves the device id as it was.
bool NewUuidText(char* out, size_t size) {
#ifdef TOLVAN_HAVE_UUID
  if (size < 37) return false;
  uuid_t id;
  uuid_generate(id);
  uuid_unparse_lower(id, out);
  return true;
#else
  (void)out, (void)size;
  return false;
#endif
}

constexpr int kDialogWidth = 500;
constexpr int kDialogHeight = 310;
constexpr size_t kMaxMessageBytes = 254;

// One slot, not a queue: only the latest command's dialog runs.
enum class Pending { kNone, kLogin, kLogout, kMessage };
Pending g_pending = Pending::kNone;

// Keeps the dialog a command asked for (the latest one wins) and has the main loop open
// it after the frame.
void SetPending(Pending pending) {
  // Posting only while the slot is empty gives one after-frame run per frame. For example, a
  // message request and then a login in the same frame post once, and the login runs.
  if (g_pending == Pending::kNone) GameAfterFrame::Post(&Game_Interface_AfterFrame);
  g_pending = pending;
}
std::string g_message_target;
SocialLoginHandler g_social_handler = nullptr;

// The social session: memory only, never logged nor stored.
struct SocialState {
  std::string access_token;
  bool token_received = false;
  std::vector<SocialFriend> friends;
  bool friends_loaded = false;
} g_social;

// Texts the message table has no entry for, in the two editions.
constexpr EditionText kSocialFailedText = {"ไม่สามารถเข้าสู่ระบบด้วย Facebook ได้\nกรุณาลองใหม่อีกครั้ง",
                                           "Facebook 로그인에 실패했습니다.\n다시 시도해 주세요."};
constexpr EditionText kNoMessageDialogText = {"ไม่สามารถเปิดหน้าต่างข้อความได้", "메시지 창을 열 수 없습니다."};
// The web view module is missing or broken: no page can open until the game is installed again.
constexpr EditionText kNoWebViewText = {"ไม่สามารถเปิดหน้าเว็บได้ เนื่องจากส่วนแสดงหน้าเว็บของเกมขาดหายไป\nกรุณาติดตั้งเกมใหม่",
                                        "게임의 웹 화면 구성 요소가 없어 웹 페이지를 열 수 없습니다.\n게임을 다시 설치해 주세요."};


void Notice(const EditionText& t) {
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->Hooks().notices->PushBox("", 0, EditionOf(t), 3000, 0);
}

void Splash(uint32_t timeout_ms, bool show) {
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->Hooks().splash->SetSplashWindow(timeout_ms, show);
}

bool GameConnected() {
  GameLogic* logic = GameLogic::InstanceIfAny();
  IGameSession* s = logic ? logic->CurrentSession() : nullptr;
  return s && s->IsConnected();
}

// A setting that is missing or stored empty gives the fallback; values are read into 256 bytes.
std::string Setting(const char* name, const std::string& fallback) {
  char value[256] = {};
  if (CRegistry::ReadString(name, value, sizeof(value)) && value[0]) return value;
  return fallback;
}

// Logout runs before the quit flag is set.
void QuitGame() {
  GameLogic* logic = GameLogic::InstanceIfAny();
  if (!logic) return;
  logic->Logout();
  logic->m_quit = 1;
}

}  // namespace

// Keeps at most the first 8 characters for the log, e.g. "3f2a9c1e-77b0-…" becomes
// "3f2a9c1e-****".
std::string MaskedId(const char* id) {
  if (!id || !*id) return "(none)";
  return std::string(id, strnlen(id, 8)) + "-****";
}

// Always returns 1, even without a generator. A stored value that is not a UUID, such as one
// longer than 36 characters, is replaced by a fresh id.
int Game_Interface_Init() {
  GameSharedData* data = GameSharedData::Instance();
  char stored[kDeviceIdTextMax + 1] = {};
  if (CRegistry::ReadString(kDeviceIdSetting, stored, sizeof(stored)) && IsUuidText(stored)) {
    CopyFixedText(data->m_device_id, sizeof(data->m_device_id), stored);
    Log(LOG_TRACE, "*********************************** uuid get == %s", MaskedId(stored).c_str());
    return 1;
  }
  char fresh[40] = {};
  if (!NewUuidText(fresh, sizeof(fresh))) {
    Log(LOG_WARNING, "[WARNING]: Game_Interface_Init| no UUID generator, the quick start is unavailable");
    return 1;
  }
  CopyFixedText(data->m_device_id, sizeof(data->m_device_id), fresh);
  // If the write fails, the fresh id serves this run only, and the next run generates another.
  if (!CRegistry::WriteString(kDeviceIdSetting, fresh))
    Log(LOG_WARNING, "[WARNING]: Game_Interface_Init| the device id could not be stored");
  Log(LOG_TRACE, "*********************************** uuid set == %s", MaskedId(fresh).c_str());
  return 1;
}

bool SpawnProgram(const char* program, const char* argument, bool search_path) {
  if (!program || !*program) return false;
  std::string prog(program), arg(argument ? argument : "");
  // A null argument leaves argv[1] null, so the program starts with no argument at all rather than
  // an empty one.
  char* argv[3] = {prog.data(), argument ? arg.data() : nullptr, nullptr};
  pid_t pid = 0;
  // Only posix_spawnp searches PATH; posix_spawn takes `program` as a path, relative to the
  // working directory when it has no slash.
  const int rc = search_path ? posix_spawnp(&pid, program, nullptr, nullptr, argv, environ)
                             : posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
  if (rc != 0) return false;
  // Reap exactly this child once it ends; other children (web helpers) are left alone.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// Copies whole sequences while they fit in `max_bytes`. For example, "aé" with a limit of 2 gives
// "a", because "é" takes 2 more bytes. It also stops where Utf8SequenceLength returns 0 or less,
// dropping the rest of the text.
std::string CutUtf8(const std::string& text, size_t max_bytes) {
  size_t n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  while (n < text.size()) {
    const int len = Utf8SequenceLength(p + n, text.size() - n);
    if (len <= 0 || n + static_cast<size_t>(len) > max_bytes) break;
    n += static_cast<size_t>(len);
  }
  return text.substr(0, n);
}

Packet BuildFriendUpload(const uint8_t* user_info, const std::vector<SocialFriend>& friends, int* count) {
  Packet ids(VX_PROTOCOL_SOCIAL_FRIENDS);  // a scratch payload
  // The head (account id, user number, count) comes before the ids; only the ids that
  // fit behind it are counted, so the count never names more ids than the packet holds.
  constexpr size_t kHead = 30 + 4 + 4, kIdSize = 30;
  // The largest count of 30-byte ids that fits in one payload after the 38-byte head, rounded
  // down.
  constexpr size_t kMaxIds = (kPacketMaxPayload - kHead) / kIdSize;
  int n = 0;
  for (const SocialFriend& f : friends) {
    if (static_cast<size_t>(n) >= kMaxIds) break;
    const std::string padded = Facebook::PadSocialId(f.id);
    // An id PadSocialId cannot pad is skipped and not counted; a failed write ends the list.
    if (padded.empty()) continue;
    if (!ids.WriteFixedText(padded.c_str(), 30)) break;
    ++n;
  }
  Packet p(VX_PROTOCOL_SOCIAL_FRIENDS);
  p.WriteBytes(user_info + kUserAccountId, 30);
  int32_t number = 0;
  // memcpy reads the user number without assuming the record is aligned; it is sent in host order
  // through WriteInt32.
  std::memcpy(&number, user_info + kUserNumber, 4);
  p.WriteInt32(number);
  p.WriteInt32(n);
  p.WriteBytes(ids.payload, ids.PayloadLength());
  if (count) *count = n;
  return p;
}

// Layout: sender account id 30 bytes, user number, nickname 50 bytes, target account id 30 bytes,
// an int32 0, then the text in 1024 bytes. Cutting it to 1023 bytes keeps room for its terminator.
Packet BuildPlayerMessage(const uint8_t* user_info, const char* target_account_id, const std::string& text) {
  Packet p(VX_PROTOCOL_MAIL_SEND);
  p.WriteBytes(user_info + kUserAccountId, 30);
  int32_t number = 0;
  std::memcpy(&number, user_info + kUserNumber, 4);
  p.WriteInt32(number);
  p.WriteBytes(user_info + kUserNickname, 50);
  p.WriteFixedText(target_account_id ? target_account_id : "", 30);
  p.WriteInt32(0);
  // The text ends inside its field, cut between characters.
  p.WriteFixedText(CutUtf8(text, 1023).c_str(), 1024);
  return p;
}

SocialEndpoints Game_Interface_SocialEndpoints() {
  const GameSharedData* d = GameSharedData::InstanceIfAny();
  // Without shared data the default base is used. The three social URLs can each be replaced by a
  // setting, while the two local pages always follow the base.
  const std::string base = d ? d->m_web_base : kDefaultWebBase;
  SocialEndpoints e;
  e.app_id = Setting("fb_app_id", kDefaultSocialAppId);
  e.authorize_url = Setting("fb_authorize_url", base + "/dialog/oauth");
  e.graph_url = Setting("fb_graph_url", base + "/graph");
  e.logout_url = Setting("fb_logout_url", base + "/logout.php");
  e.login_page = base + "/web_content/facebook_login.htm";
  e.logout_page = base + "/web_content/facebook_logout.htm";
  return e;
}

void Game_Interface_SetSocialLoginHandler(SocialLoginHandler handler) { g_social_handler = handler; }

bool Game_Interface_IsModal() { return GtkModal::IsOpen(); }

namespace {

// Nothing is sent before IdentityStep has loaded the friends, or when no id could be written.
void UploadFriends() {
  if (!g_social.friends_loaded) return;
  GameLogic* logic = GameLogic::InstanceIfAny();
  if (!logic) return;
  int count = 0;
  Packet p = BuildFriendUpload(GameSharedData::Instance()->m_user_info, g_social.friends, &count);
  if (count < 1) return;
  logic->Hooks().exchanges->PostToServiceServer(p);
}

// After the login dialog: the player's identity and friends from the Graph API.
void IdentityStep() {
  // Clearing the flag makes each received token go through this step once.
  if (!g_social.token_received) return;  // cancelled
  g_social.token_received = false;
  // Every exit below closes the splash again.
  Splash(10000, true);
  const SocialEndpoints ends = Game_Interface_SocialEndpoints();
  Facebook::HttpRequester requester;
  std::string social_id, name;
  try {
    Facebook::Session session(g_social.access_token, &requester, ends.graph_url);
    const Facebook::User user = session.getCurrentUser();
    social_id = Facebook::PadSocialId(user.Get("id"));
    // An id PadSocialId rejects is thrown so that the failure path below handles it like any Graph
    // error.
    if (social_id.empty()) throw Facebook::InvalidArgument("id");
    // Cut to 49 bytes between characters.
    name = CutUtf8(user.Get("name"), 49);
    // RunSocialLogin clears friends_loaded, so the friends are fetched once per login.
    if (!g_social.friends_loaded) {
      for (const Facebook::Friend& f : session.LoadFriends(user.Get("id"), 0))
        g_social.friends.push_back({f.id, f.name});
      g_social.friends_loaded = true;
    }
  } catch (const Facebook::UnexpectedException&) {
    Log(LOG_WARNING, "Facebook::Session error");
    Splash(0, false);
    Notice(kSocialFailedText);
    return;
  } catch (const std::exception& e) {
    Log(LOG_WARNING, "[WARNING]: Facebook| the identity step failed (%s)", e.what());
    Splash(0, false);
    Notice(kSocialFailedText);
    return;
  }
  Splash(0, false);
  Log(LOG_TRACE, "Facebook| identity %s", social_id.c_str());
  // The login proves the identity with the token the social network issued for it; a
  // token too long for the login's field would reach the server cut, so none is sent.
  char* kept = GameSharedData::Instance()->m_social_token;
  std::memset(kept, 0, sizeof(GameSharedData::m_social_token));
  // The copy is made only when the token is shorter than the field, so the zeroed last byte stays
  // a terminator.
  if (g_social.access_token.size() < sizeof(GameSharedData::m_social_token))
    std::memcpy(kept, g_social.access_token.data(), g_social.access_token.size());
  else
    Log(LOG_WARNING, "[WARNING]: Facebook| the access token (%zu bytes) does not fit the login",
        g_social.access_token.size());
  GameLogic* logic = GameLogic::InstanceIfAny();
  GameMode* mode = logic ? logic->CurrentMode() : nullptr;
  // The identity goes to the handler only while the login mode is current; otherwise it is fetched
  // and the token kept, but no login follows.
  if (mode && mode->mode_id == GameMode::kModeLogin && g_social_handler) g_social_handler(social_id.c_str(), name.c_str());
}

void RunSocialLogin() {
  Splash(30000, true);
  g_social.access_token.clear();
  // The previous token is wiped both in memory and in shared data first, so a cancelled or failed
  // login leaves no old token behind.
  std::memset(GameSharedData::Instance()->m_social_token, 0, sizeof(GameSharedData::m_social_token));
  g_social.token_received = false;
  g_social.friends.clear();
  g_social.friends_loaded = false;
  const SocialEndpoints ends = Game_Interface_SocialEndpoints();
  FacebookDialog dialog("Facebook Login");
  // The token comes from the local login page the authorisation page returns to.
  dialog.SetTrustedOrigin(WebOrigin(ends.login_page));
  // The login page is also the return address handed to the authorisation page.
  const std::string url = Facebook::AuthenticationUrl(ends.authorize_url, ends.app_id, ends.login_page);
  const int shown = dialog.Run(url, GtkModal::CentredOnGameWindow(kDialogWidth, kDialogHeight));
  Splash(30000, false);
  // A dialog that could not be shown names the missing web view when that is the cause.
  if (!shown) {
    Notice(ZBWebView::Unavailable() ? kNoWebViewText : kSocialFailedText);
    return;
  }
  // Without a token, IdentityStep returns at once, as for a cancel.
  if (dialog.TokenReceived()) {
    g_social.access_token = dialog.Token();
    g_social.token_received = true;
  }
  IdentityStep();
}

void RunSocialLogout() {
  const SocialEndpoints ends = Game_Interface_SocialEndpoints();
  FacebookDialog dialog("Facebook Logout");
  dialog.SetTrustedOrigin(WebOrigin(ends.logout_page));
  // The logout URL carries the current access token, which may be empty.
  dialog.Run(Facebook::LogoutUrl(ends.logout_url, ends.logout_page, g_social.access_token),
             GtkModal::CentredOnGameWindow(kDialogWidth, kDialogHeight));
}

// The text-entry dialog of a message to a player; the text when confirmed.
bool AskMessageText(std::string* text) {
  const WebViewArea area = GtkModal::CentredOnGameWindow(400, 120);
  TolvanTextQuery query{};
  query.title = "Message";
  query.cancel_label = "Cancel";
  query.ok_label = "Send";
  query.max_bytes = static_cast<int>(kMaxMessageBytes);
  query.area = TolvanWebRect{area.x, area.y, area.width, area.height};
  return GtkModal::AskText(query, text);
}

void RunPlayerMessage() {
  // Copied so this message keeps its target even if g_message_target changes while the dialog is
  // open.
  const std::string target = g_message_target;
  std::string text;
  if (!GtkModal::Init()) {
    Notice(kNoMessageDialogText);
    return;
  }
  if (!AskMessageText(&text)) return;
  // An empty text or one over the limit is dropped without a notice.
  if (text.empty() || text.size() > kMaxMessageBytes) return;
  GameLogic* logic = GameLogic::InstanceIfAny();
  if (!logic) return;
  logic->Hooks().exchanges->PostToServiceServer(
      BuildPlayerMessage(GameSharedData::Instance()->m_user_info, target.c_str(), text));
}

}  // namespace

void Game_Interface_AfterFrame() {
  // The slot is emptied before the dialog runs, so a command issued meanwhile finds it empty and
  // posts a new after-frame run.
  const Pending pending = g_pending;
  g_pending = Pending::kNone;
  switch (pending) {
    case Pending::kLogin:
      RunSocialLogin();
      break;
    case Pending::kLogout:
      RunSocialLogout();
      break;
    case Pending::kMessage:
      RunPlayerMessage();
      break;
    case Pending::kNone:
      break;
  }
}

int Game_Interface_Execute(int command, int option1, int option2, const char* text1, const char* text2,
                           int option3) {
  (void)option1, (void)option2, (void)text2, (void)option3;
  switch (command) {
    case kPlatformOpenPage:
      // A text starting with "-" would reach xdg-open as an option.
      if (!text1 || !*text1 || text1[0] == '-') return 0;
      // The page address is passed as one argument, through PATH.
      if (!SpawnProgram("xdg-open", text1, true)) {
        Log(LOG_WARNING, "[WARNING]: Game_Interface_Execute| cannot start xdg-open");
        return 0;
      }
      // The address itself stays out of the log: a page's query may carry the session.
      Log(LOG_TRACE, "Game_Interface_Execute| a page handed to the browser");
      return 1;
    case kPlatformClose:
    case kPlatformQuit:
      QuitGame();
      return 1;
    case kPlatformUpdate: {
      const char* address = text1 ? text1 : "";
      // The address is stored in the settings before the updater starts.
      CRegistry::WriteString("szDownAddress", address);
      if (!SpawnProgram("./Download", address, false)) {
        Log(LOG_WARNING, "[WARNING]: Game_Interface_Execute| cannot start the updater");
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "App Error", "Application error need reinstall!...", nullptr);
      }
      // The game quits whether or not the updater started.
      QuitGame();
      return 1;
    }
    case kPlatformMessagePlayer:
      if (!text1 || !*text1) return 1;
      // The target is cut to 30 bytes, the size of its field in BuildPlayerMessage.
      g_message_target.assign(text1, strnlen(text1, 30));
      SetPending(Pending::kMessage);
      return 1;
    case kPlatformSocialLogin:
      // Returns 0 when no dialog can open, and tells the player only when the web view module is
      // missing.
      if (!GtkModal::Init()) {
        Log(LOG_WARNING, "[WARNING]: Game_Interface_Execute| no web view on this machine, no social login");
        // A missing module is a broken install the player can mend: say so.
        if (ZBWebView::Unavailable()) Notice(kNoWebViewText);
        return 0;
      }
      // Without a connection the command is accepted (1) but nothing opens.
      if (!GameConnected()) {
        Log(LOG_TRACE, "Game_Interface_Execute| social login needs the game connection");
        return 1;
      }
      Log(LOG_TRACE, "Game_Interface_Execute| social login opens after this frame");
      SetPending(Pending::kLogin);
      return 1;
    case kPlatformUploadFriends:
      UploadFriends();
      return 1;
    case kPlatformSocialLogout:
      // Returns 1 without opening the dialog when there is no connection or the account type is 1.
      if (!GameConnected() || GameSharedData::Instance()->AccountType() == 1) return 1;
      SetPending(Pending::kLogout);
      return 1;
    default:
      // Commands not handled here return 1 below 19 and 0 from 19 up.
      return command >= 19 ? 0 : 1;
  }
}
