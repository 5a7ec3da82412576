#include "media/DXSoundManager.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "app/GameAfterFrame.h"
#include "framework/Log.h"
#include "framework/Paths.h"
#include "media/Mp3Decoder.h"
#include "media/WaveReader.h"

namespace {

// ALSA reports each device it fails to open on standard error, several lines at every
// start on a machine without a sound card. Its lines go to the log's trace level
// instead, which reaches the terminal only when --debug adds the console to the log.
extern "C" void LogAlsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  Log(LOG_TRACE, "DXSoundManager | ALSA %s:%d (%s) %s%s%s", file ? file : "", line, function ? function : "", text,
      err ? ": " : "", err ? std::strerror(err < 0 ? -err : err) : "");
}

// Installs LogAlsaMessage as ALSA's error handler before SDL opens the audio device.
// ALSA is looked up at run time, as SDL does, so a machine without it needs nothing; the
// library stays loaded so that SDL's later load of it shares the handler.
void RouteAlsaMessagesToLog() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&LogAlsaMessage);
}

// Said once per run, however often the device is tried.
void LogNoSoundDevice() {
  static bool said = false;
  if (said) return;
  said = true;
  Log(LOG_WARNING, "DXSoundManager::InitSound | no sound device: the game plays silently");
}

// The sound table: the slot position is the sound index.
constexpr char kSlotFiles[DXSoundManager::kSlotCount][255] = {
    "./snd/snd_bg_game.mp3",         "./snd/snd_bg_lobby.mp3",       "./snd/snd_button.mp3",
    "./snd/snd_button_close.mp3",    "./snd/snd_button_error.mp3",   "./snd/snd_button_game.mp3",
    "./snd/snd_card_table.mp3",      "./snd/snd_click_game.mp3",     "./snd/snd_coins_in.mp3",
    "./snd/snd_deal_card.mp3",       "./snd/snd_end_card.mp3",       "./snd/snd_first_time_card.mp3",
    "./snd/snd_game_fail.mp3",       "./snd/snd_game_knock.mp3",     "./snd/snd_game_knockmed.mp3",
    "./snd/snd_game_last_card.mp3",  "./snd/snd_game_mission.mp3",   "./snd/snd_game_plus.mp3",
    "./snd/snd_game_start.mp3",      "./snd/snd_lay_card.mp3",       "./snd/snd_level_up.mp3",
    "./snd/snd_myturn.mp3",          "./snd/snd_myturn_vibrate.mp3", "./snd/snd_nextplayer.mp3",
    "./snd/snd_pak_card.mp3",        "./snd/snd_popup.mp3",          "./snd/snd_room_in.mp3",
    "./snd/snd_room_out.mp3",        "./snd/snd_ruby_in.mp3",        "./snd/snd_select_card.mp3",
    "./snd/snd_shuffle_card.mp3",    "./snd/snd_thank_you.mp3",      "./snd/snd_timer.mp3",
    "./snd/snd_tournament_fail.mp3", "./snd/snd_tournament_pass.mp3", "./snd/sub_item_Bomb.mp3",
    "./snd/sub_item_gift.mp3",       "./snd/sub_item_Hammer.mp3",    "./snd/sub_item_hit_glass.mp3",
    "./snd/sub_item_Kiss.mp3",       "./snd/sub_item_missine.mp3",   "./snd/sub_item_thunder.mp3",
    "./snd/sub_shoot_ball_shoot.mp3", "./snd/sub_shoot_boo.mp3",     "./snd/sub_shoot_goal.mp3",
    "./snd/sub_shoot_whistle.mp3",
};

constexpr char kBoxCaption[] = "DirectSound";

void LogOnlyBox(const char* text, const char* caption) { Log(LOG_FATAL, "[ERROR]: %s | %s", caption, text); }

DXSoundManager::MessageBoxFn g_box = &LogOnlyBox;

const std::vector<uint8_t> kNoPcm;

}  // namespace

struct DXSoundManager::Decoded {
  bool ok = false;
  const char* error = nullptr;  // the clip cannot be made (reported on the main thread)
  WaveFormat format;
  std::vector<uint8_t> pcm;  // copied out of the scratch buffer: the slot's own
};

DXSoundManager::DXSoundManager() = default;

DXSoundManager::~DXSoundManager() {
  Shutdown();
  std::free(m_scratch);
}

const char* DXSoundManager::SlotFile(int index) {
  return index >= 0 && index < kSlotCount ? kSlotFiles[index] : nullptr;
}

void DXSoundManager::SetMessageBoxHandler(MessageBoxFn fn) { g_box = fn ? fn : &LogOnlyBox; }

int DXSoundManager::CreateWaveBuffer(int size) {
  Log(LOG_WARNING, "DXSoundManager::CreateWaveBuffer(%d)", size);
  std::free(m_scratch);
  m_scratch = nullptr;
  m_scratch_size = 0;
  if (size <= 0) return 0;
  m_scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (!m_scratch) return 0;
  m_scratch_size = size;
  Log(LOG_WARNING, "DXSoundManager::CreateWaveBuffer(%d) success", size);
  return 1;
}

int DXSoundManager::InitSound(int count) {
  if (m_device_open) return 1;
  RouteAlsaMessagesToLog();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log(LOG_WARNING, "DXSoundManager::InitSound => DirectSoundCreate == 0x%x", static_cast<unsigned>(-1));
      Log(LOG_WARNING, "DXSoundManager::InitSound | %s", SDL_GetError());
      LogNoSoundDevice();
      return 0;
    }
    m_audio_subsystem = true;
  }
  // One fixed device format, so that a clip's PCM reaches the device unchanged.
  const int rc = Mix_OpenAudioDevice(kDeviceRate, AUDIO_S16LSB, 2, 1024, nullptr, 0);
  if (rc != 0) {
    Log(LOG_WARNING, "DXSoundManager::InitSound => DirectSoundCreate == 0x%x", static_cast<unsigned>(rc));
    Log(LOG_WARNING, "DXSoundManager::InitSound | %s", Mix_GetError());
    if (m_audio_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_audio_subsystem = false;
    LogNoSoundDevice();
    return 0;
  }
  m_device_open = true;
  m_count = std::max(0, count);
  Mix_AllocateChannels(m_count);
  m_chunks.assign(static_cast<size_t>(m_count), nullptr);
  m_pcm.assign(static_cast<size_t>(m_count), {});
  m_flags.assign(static_cast<size_t>(m_count), 0);
  m_present.assign(static_cast<size_t>(m_count), false);
  m_waiting_play.assign(static_cast<size_t>(m_count), -1);
  m_decoding.assign(static_cast<size_t>(m_count), false);
  m_last_played.assign(static_cast<size_t>(m_count), 0);
  return 1;
}

bool DXSoundManager::DecodeFile(const char* file, uint8_t* scratch, size_t scratch_size, Decoded* out) {
  out->ok = false;
  // Opened for reading only: a missing file is never created.
  std::string mp3;
  if (!file || !ReadWholeFile(file, &mp3)) return false;
  const int total =
      mp3::DecodeToWave(reinterpret_cast<const uint8_t*>(mp3.data()), mp3.size(), scratch, scratch_size);
  if (total <= 0) return false;
  WaveImage wave;
  out->error = ReadWaveImage(scratch, static_cast<size_t>(total), &wave);
  if (!out->error) {
    out->format = wave.format;
    out->pcm.assign(wave.pcm, wave.pcm + wave.pcm_size);
  }
  out->ok = true;
  if (!out->error) out->error = ToDeviceFormat(out);
  return true;
}

void DXSoundManager::DecodeSlotFile(const char* file, Decoded* out) {
  out->ok = false;
  // The decoding buffer is as large as the largest clip may be; the pages a clip does
  // not reach are never touched, and the whole goes back to the system when freed.
  std::unique_ptr<uint8_t, decltype(&std::free)> scratch(static_cast<uint8_t*>(std::malloc(kScratchSize)),
                                                         &std::free);
  if (scratch) DecodeFile(file, scratch.get(), static_cast<size_t>(kScratchSize), out);
}

const char* DXSoundManager::ToDeviceFormat(Decoded* decoded) {
  const WaveFormat& format = decoded->format;
  if (format.tag != 1 || format.bits != 16 || format.channels != 2) return "Not Sound Buffer Create";
  std::vector<uint8_t>& pcm = decoded->pcm;
  if (format.rate == static_cast<uint32_t>(kDeviceRate) || pcm.empty()) return nullptr;
  // Another rate: resample into the device's format.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, 2, static_cast<int>(format.rate), AUDIO_S16LSB, 2, kDeviceRate) < 0)
    return "Not Sound Buffer Create";
  cvt.len = static_cast<int>(pcm.size());
  pcm.resize(pcm.size() * static_cast<size_t>(std::max(1, cvt.len_mult)));
  cvt.buf = pcm.data();
  if (SDL_ConvertAudio(&cvt) != 0) return "Not Sound Buffer Create";
  pcm.resize(static_cast<size_t>(cvt.len_cvt) & ~static_cast<size_t>(3));
  pcm.shrink_to_fit();
  decoded->format.rate = static_cast<uint32_t>(kDeviceRate);
  return nullptr;
}

void DXSoundManager::CreateSlot(int index, Decoded* decoded) {
  const char* error = decoded->error;
  std::vector<uint8_t> pcm = std::move(decoded->pcm);
  if (!error && pcm.empty()) return;  // nothing to play: the slot stays empty
  Mix_Chunk* chunk = nullptr;
  if (!error) {
    chunk = Mix_QuickLoad_RAW(pcm.data(), static_cast<Uint32>(pcm.size()));
    if (!chunk) error = "Not Sound Buffer Create";
  }
  if (error) {
    g_box(error, kBoxCaption);
    return;
  }
  if (m_chunks[index]) {
    Mix_HaltChannel(index);
    Mix_FreeChunk(m_chunks[index]);
  }
  m_pcm[index] = std::move(pcm);
  m_chunks[index] = chunk;
}

void DXSoundManager::ReleaseSlot(int index) {
  if (!m_chunks[index]) return;
  Mix_HaltChannel(index);
  Mix_FreeChunk(m_chunks[index]);
  m_chunks[index] = nullptr;
  std::vector<uint8_t>().swap(m_pcm[index]);
}

int DXSoundManager::load(const char* file, int index) {
  if (!m_scratch || index < 0 || index >= m_count) return 0;
  Decoded decoded;
  if (!DecodeFile(file, m_scratch, static_cast<size_t>(m_scratch_size), &decoded)) return 0;
  CreateSlot(index, &decoded);
  return 1;
}

int DXSoundManager::LoadAll() {
  int loaded = 0;
  if (CreateWaveBuffer(kScratchSize) && InitSound(kSlotCount)) {
    for (int i = 0; i < m_count; ++i) {
      // Only looked for: the file is read when the clip is first played.
      struct stat st {};
      if (stat(SlotFile(i), &st) != 0 || !S_ISREG(st.st_mode)) {
        Log(LOG_TRACE, "m_pSoundManager::load error %s", SlotFile(i));
        continue;
      }
      m_present[static_cast<size_t>(i)] = true;
      ++loaded;
    }
  }
  // The decoding buffer is only needed at start-up: decoding by need has its own.
  std::free(m_scratch);
  m_scratch = nullptr;
  m_scratch_size = 0;
  return loaded;
}

int DXSoundManager::Decode(int index) {
  if (!m_device_open || index < 0 || index >= m_count) return 0;
  if (m_chunks[index]) return 1;
  if (!m_present[static_cast<size_t>(index)]) return 0;
  Decoded decoded;
  DecodeSlotFile(SlotFile(index), &decoded);
  if (!decoded.ok) {
    Log(LOG_TRACE, "m_pSoundManager::load error %s", SlotFile(index));
    m_present[static_cast<size_t>(index)] = false;
    return 0;
  }
  CreateSlot(index, &decoded);
  if (!m_chunks[index]) m_present[static_cast<size_t>(index)] = false;
  // A play waiting for this clip starts now.
  const int8_t play = m_waiting_play[static_cast<size_t>(index)];
  m_waiting_play[static_cast<size_t>(index)] = -1;
  if (play >= 0 && m_enabled && m_chunks[index]) Mix_PlayChannel(index, m_chunks[index], play ? -1 : 0);
  KeepBudget();
  return m_chunks[index] ? 1 : 0;
}

// ---------------------------------------------------------------- decoding by need

void DXSoundManager::RequestDecode(int index) {
  const size_t i = static_cast<size_t>(index);
  if (m_decoding[i] || !m_present[i]) return;
  m_decoding[i] = true;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(Job{index, SlotFile(index)});
    m_stop = false;
  }
  if (!m_worker.joinable()) m_worker = std::thread(&DXSoundManager::DecodeLoop, this);
  m_wake.notify_one();
}

void DXSoundManager::DecodeLoop() {
  // Below the frame's threads: a clip is decoded mostly when a screen change is under way
  // (its music, its first effects), and the screen's own art comes first. A click decodes
  // in a few ms whatever its priority.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
    if (m_stop) return;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    lock.unlock();
    auto decoded = std::make_unique<Decoded>();
    DecodeSlotFile(job.file, decoded.get());
    lock.lock();
    if (m_stop) return;
    m_done.emplace_back(job.index, std::move(decoded));
    lock.unlock();
    // The main thread takes it in after the frame under way.
    GameAfterFrame::Post([] {
      if (DXSoundManager* m = DXSoundManager::InstanceIfAny()) m->CollectDecoded();
    });
    lock.lock();
  }
}

void DXSoundManager::StopDecoding() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_jobs.clear();
  }
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_done.clear();
}

void DXSoundManager::CollectDecoded() {
  std::vector<std::pair<int, std::unique_ptr<Decoded>>> done;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_done.empty()) return;
    done.swap(m_done);
  }
  for (auto& [index, decoded] : done) {
    if (index < 0 || index >= m_count) continue;
    const size_t i = static_cast<size_t>(index);
    m_decoding[i] = false;
    const int8_t play = m_waiting_play[i];
    m_waiting_play[i] = -1;
    if (!m_chunks[index]) {  // else decoded meanwhile on the main thread
      if (!decoded->ok) {
        // Not an MP3 the decoder can read: said once, never tried again.
        Log(LOG_TRACE, "m_pSoundManager::load error %s", SlotFile(index));
        m_present[i] = false;
        continue;
      }
      CreateSlot(index, decoded.get());
      // Nothing to play in it, or no clip can be made of it: never tried again.
      if (!m_chunks[index]) m_present[i] = false;
    }
    if (play >= 0 && m_enabled && m_chunks[index]) Mix_PlayChannel(index, m_chunks[index], play ? -1 : 0);
  }
  KeepBudget();
}

void DXSoundManager::KeepBudget() {
  size_t held = PcmBytes();
  while (held > m_budget) {
    int oldest = -1;
    for (int i = 0; i < m_count; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (!m_chunks[i] || m_waiting_play[k] >= 0 || Mix_Playing(i)) continue;
      if (oldest < 0 || m_last_played[k] < m_last_played[static_cast<size_t>(oldest)]) oldest = i;
    }
    if (oldest < 0) return;  // everything decoded is playing: the budget waits
    held -= m_pcm[static_cast<size_t>(oldest)].size();
    ReleaseSlot(oldest);
    Log(LOG_TRACE, "DXSoundManager| %s released, %zu KiB of PCM kept", SlotFile(oldest), held / 1024);
  }
}

int DXSoundManager::Game_Interface_PlaySound(int index, int loop) {
  if (!m_enabled || !m_device_open || index < 0 || index >= m_count) return 1;
  const size_t i = static_cast<size_t>(index);
  if (m_chunks[index]) {
    m_last_played[i] = ++m_plays;
    Mix_PlayChannel(index, m_chunks[index], loop ? -1 : 0);
  } else if (m_present[i]) {
    // Plays when its PCM is ready; a later play or a stop meanwhile replaces this one.
    m_last_played[i] = ++m_plays;
    m_waiting_play[i] = loop ? 1 : 0;
    RequestDecode(index);
  }
  return 1;
}

int DXSoundManager::Game_Interface_StopSound(int index) {
  if (!m_enabled || !m_device_open || index < 0 || index >= m_count) return 1;
  m_waiting_play[static_cast<size_t>(index)] = -1;
  if (m_chunks[index]) Mix_HaltChannel(index);
  return 1;
}

void DXSoundManager::Stop_All(int music) {
  for (int i = 0; i < m_count; ++i) {
    const bool is_music = i == kTableMusic || i == kLobbyMusic;
    if (is_music == (music != 0)) Game_Interface_StopSound(i);
  }
}

bool DXSoundManager::IsLoaded(int index) const {
  return IsDecoded(index) || (index >= 0 && index < m_count && m_present[static_cast<size_t>(index)]);
}

bool DXSoundManager::IsDecoded(int index) const {
  return index >= 0 && index < m_count && m_chunks[index] != nullptr;
}

bool DXSoundManager::IsPlaying(int index) {
  if (!m_device_open || index < 0 || index >= m_count) return false;
  CollectDecoded();
  if (m_waiting_play[static_cast<size_t>(index)] >= 0) return true;
  return m_chunks[index] && Mix_Playing(index) != 0;
}

size_t DXSoundManager::PcmBytes() const {
  size_t total = 0;
  for (const auto& p : m_pcm) total += p.size();
  return total;
}


const std::vector<uint8_t>& DXSoundManager::Pcm(int index) const {
  return index >= 0 && index < m_count ? m_pcm[static_cast<size_t>(index)] : kNoPcm;
}

void DXSoundManager::FreeSlots() {
  for (Mix_Chunk*& c : m_chunks) {
    if (c) Mix_FreeChunk(c);
    c = nullptr;
  }
  m_chunks.clear();
  m_pcm.clear();
  m_flags.clear();
  m_present.clear();
  m_waiting_play.clear();
  m_decoding.clear();
  m_last_played.clear();
  m_count = 0;
}

void DXSoundManager::Shutdown() {
  StopDecoding();
  // Nothing may still be mixing from a clip when it is freed.
  if (m_device_open) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    m_device_open = false;
  }
  FreeSlots();
  if (m_audio_subsystem) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_audio_subsystem = false;
  }
}
