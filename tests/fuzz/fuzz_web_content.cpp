// Fuzz target: the banner document the client downloads and the banner cache
// ("web_content.json", the index of the banners it keeps with their pictures) it reads at
// start-up. The first byte chooses the path (low two bits): 0 the bytes are the
// downloaded document, merged over an empty cache; 1 they are the cache file, loaded;
// 2 they are the cache file, then the local server's own document is merged over it;
// 3 the local server's document is cached first and the bytes are merged over it.
// Then every wanted picture arrives, the banners are drawn at every place and clicked
// where the next bytes say. Nothing may read out of bounds; every entry keeps its texts
// inside their fields and its picture file inside the data folder; and the cache that
// is saved reads back in a new client as exactly the entries that were saved.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "gfx/GLTexture.h"
#include "web/GameWebContent.h"

namespace {

using fuzz_support::PrivateFolders;
using fuzz_support::WriteRaw;

// The local server's document (its shape; the base address is the local server's).
constexpr char kServerDocument[] =
    R"({"content":[)"
    R"({"name":"event_lobby","type":0,"show_type":3,"value_int":0,"value_string":"","image":"http://127.0.0.1:18080/web_content/banner/event_lobby.png","link_int":0,"link_web":"http://127.0.0.1:18080/web_content/help.htm","link_web_type":0,"pos_x":905,"pos_y":640,"btn_pos_x":-1,"btn_pos_y":-1,"active":1,"ver":1},)"
    R"({"name":"shop_lobby","type":1,"show_type":3,"value_int":0,"value_string":"","image":"http://127.0.0.1:18080/web_content/banner/shop_lobby.png","link_int":14,"link_web":"","link_web_type":0,"pos_x":560,"pos_y":630,"btn_pos_x":-1,"btn_pos_y":-1,"active":1,"ver":1},)"
    R"({"name":"tip_lobby","type":0,"show_type":3,"value_int":0,"value_string":"","image":"http://127.0.0.1:18080/web_content/banner/tip_lobby.png","link_int":0,"link_web":"close","link_web_type":0,"pos_x":940,"pos_y":505,"btn_pos_x":-1,"btn_pos_y":-1,"active":1,"ver":1},)"
    R"({"name":"announce_welcome","type":0,"show_type":11,"value_int":0,"value_string":"","image":"http://127.0.0.1:18080/web_content/banner/announce_welcome.png","link_int":0,"link_web":"","link_web_type":0,"pos_x":320,"pos_y":560,"btn_pos_x":851,"btn_pos_y":550,"active":1,"ver":1})"
    R"(]})";

// The program around the banners, without GL: pictures are plain texture objects.
class FakeHost : public WebContentHost {
 public:
  FakeHost() {
    close_image.m_frame_width = 99;
    close_image.m_frame_height = 70;
  }
  bool QueueDownload(const char* url, WebDownloadCallback, void*, void* context) override {
    if (!url || std::strlen(url) >= WebDownloadRequest::kAddressSize) __builtin_trap();
    downloads.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)));
    return true;
  }
  GLTexture* LoadTexture(const std::string&) override {
    auto* t = new GLTexture();
    t->m_frame_width = 200;
    t->m_frame_height = 100;
    return t;
  }
  GLTexture* CloseButtonImage() override { return &close_image; }
  void PlayButtonSound() override {}
  void OpenPage(const char* url) override {
    if (std::strncmp(url, "http://", 7) != 0 && std::strncmp(url, "https://", 8) != 0) __builtin_trap();
  }
  void ShowShop() override {}
  void DrawImage(GLTexture* t, float, float, float alpha) override {
    if (!t || !(alpha >= 0.0f && alpha <= 1.0f)) __builtin_trap();
  }
  void DrawDim(float) override {}
  void SetMasterAddress(const char* host, int32_t) override {
    if (!host || std::strlen(host) < 7) __builtin_trap();
  }

  GLTexture close_image;
  std::vector<uint32_t> downloads;
};

void CheckEntries(const GameWebContent& content, const std::string& data_dir) {
  for (const WebContentEntry* e : content.Entries()) {
    if (e->name.empty() || e->name.size() > 255 || e->name.find('\0') != std::string::npos) __builtin_trap();
    if (e->value_string.size() > 254 || e->image.size() > 256 || e->link_web.size() > 255) __builtin_trap();
    const std::string path = content.ImagePath(e->name);
    if (!path.empty()) {
      // One plain file right inside the data folder.
      if (path.compare(0, data_dir.size() + 1, data_dir + "/") != 0) __builtin_trap();
      const std::string file = path.substr(data_dir.size() + 1);
      if (file.find('/') != std::string::npos || file == ".png" || file[0] == '.') __builtin_trap();
    }
  }
}

// The fields the cache keeps.
bool SameCached(const WebContentEntry& a, const WebContentEntry& b) {
  return a.name == b.name && a.type == b.type && a.show_type == b.show_type && a.value_int == b.value_int &&
         a.value_string == b.value_string && a.image == b.image && a.link_int == b.link_int &&
         a.link_web == b.link_web && a.pos_x == b.pos_x && a.pos_y == b.pos_y && a.ver == b.ver;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& folders = PrivateFolders("web_content");
  if (size < 1) return 0;
  const int path_kind = data[0] & 3;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t count = size - 1;

  FakeHost host;
  GameWebContent content;
  content.SetHost(&host);
  content.SetDataDir(folders.data);
  const std::string cache = content.CachePath();
  fuzz_support::ClearFolder(folders.data);
  switch (path_kind) {
    case 0:
      content.Merge(bytes, count);
      break;
    case 1:
      WriteRaw(cache, bytes, count);
      content.LoadCache();
      for (const WebContentEntry* e : content.Entries())
        if (e->active) __builtin_trap();  // cached entries wait for the document
      break;
    case 2:
      WriteRaw(cache, bytes, count);
      content.LoadCache();
      content.Merge(kServerDocument, sizeof(kServerDocument) - 1);
      break;
    default:
      content.Merge(kServerDocument, sizeof(kServerDocument) - 1);
      content.Merge(bytes, count);
      break;
  }
  CheckEntries(content, folders.data);

  // Every wanted picture arrives; then the banners are drawn and clicked.
  content.Update();
  for (uint32_t serial : host.downloads) {
    for (const WebContentEntry* e : content.Entries()) {
      if (e->serial != serial) continue;
      content.OnImageData(e->name, "picture", 7);
      break;
    }
  }
  for (int32_t place : {1, 3, 4, 5, 6, 7, 9, 11}) content.Draw(place);
  content.Draw_Announcements();
  for (size_t i = 0; i + 4 <= count && i < 16; i += 4) {
    const int x = data[1 + i] * 5, y = data[2 + i] * 3;
    content.SetCurrentPlace(data[3 + i] % 12);
    content.OnTouchDown(0, x, y);
    content.OnTouchMove(0, x, y);
    content.OnTouchUp(0, x, y, data[4 + i] & 1);
  }

  // Round trip: the saved cache, read by a new client, holds exactly the saved entries.
  std::vector<const WebContentEntry*> saved;
  for (const WebContentEntry* e : content.Entries())
    if (e->active && e->Displayable()) saved.push_back(e);
  if (!content.Save()) __builtin_trap();
  FakeHost other_host;
  GameWebContent again;
  again.SetHost(&other_host);
  again.SetDataDir(folders.data);
  if (!again.LoadCache()) __builtin_trap();
  if (again.Entries().size() != saved.size()) __builtin_trap();
  for (size_t i = 0; i < saved.size(); ++i)
    if (!SameCached(*saved[i], *again.Entries()[i])) __builtin_trap();
  CheckEntries(again, folders.data);
  return 0;
}
