#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/ZBSingleton.h"

struct Mix_Chunk;

// All sound of the game: a fixed table of 46 clips (two music loops and 44 effects),
// one mixer channel per slot. Callers play a clip by its slot index.
//
// Decoded by need: start-up only looks for every clip's MP3 file and reports the
// missing ones; a clip is read and decoded to 16-bit stereo PCM at 44.1 kHz when
// it is first played, on the manager's decoding thread, and starts once its PCM is
// ready (a frame or so late: an effect decodes in a few ms, a music loop in about a
// tenth of a second). The decoded clips are kept under a budget: past it, the clips
// played least recently give their PCM back (never one playing or about to play), and
// their next play decodes them again.
//
// Threads: every public operation is called on the main thread. The decoding thread
// reads only the file named in its job and hands its result back under the lock; the main thread takes the results in (CollectDecoded) after every frame
// (posted to GameAfterFrame by the decoding thread) and at every query of a slot.
class DXSoundManager : public ZBSingleton<DXSoundManager> {
 public:
  static constexpr int kSlotCount = 46;
  static constexpr int kScratchSize = 15728640;  // bounds the decoded size of one file
  // PCM kept decoded: a music loop (3.7 or 4.9 MiB) and the effects of a table.
  static constexpr size_t kDecodedBudget = 8u << 20;
  // Slots with a meaning of their own.
  enum : int { kTableMusic = 0, kLobbyMusic = 1, kButtonClick = 2 };

  DXSoundManager();
  ~DXSoundManager();

  // The file of slot `index` (a path under the sound folder), nullptr outside the table.
  static const char* SlotFile(int index);

  // Allocates the decoding buffer of `size` bytes; 1, or 0 when the allocation fails.
  int CreateWaveBuffer(int size);
  // Opens the audio device and makes `count` empty slots; 0 when no device opens (the
  // table then stays empty and every operation does nothing).
  int InitSound(int count);
  // Reads and decodes `file` into slot `index` now; 1 on success, 0 on failure. The
  // file is only ever opened for reading.
  int load(const char* file, int index);
  // The start-up sequence: the buffer, the device, then every slot's file looked for (a
  // missing file logged in slot order), then the decoding buffer is freed. Returns the
  // number of slots holding a clip; none is read or decoded yet.
  int LoadAll();
  // Decodes slot `index` now on this thread when it is not yet; 1 when it is decoded.
  int Decode(int index);
  // Takes in what the decoding thread finished: makes the clips, starts the plays
  // asked for meanwhile, keeps the budget. Called after every frame and by the queries.
  void CollectDecoded();
  // A new budget for the decoded PCM, kept from now on.
  void SetDecodedBudget(size_t bytes) {
    m_budget = bytes;
    KeepBudget();
  }

  // Rewinds slot `index` and plays it, looping when `loop` is non-zero; a clip not
  // decoded yet plays once it is (unless stopped first). Always 1.
  int Game_Interface_PlaySound(int index, int loop);
  int Game_Interface_StopSound(int index);
  // Non-zero: stops the two music slots; zero: every other slot.
  void Stop_All(int music);

  // Halts every channel, closes the device, then frees the clips.
  void Shutdown();

  // The slot holds a clip (decoded or not).
  bool IsLoaded(int index) const;
  bool IsDecoded(int index) const;
  // Playing, or asked to play and waiting for its PCM.
  bool IsPlaying(int index);
  int SlotCount() const { return m_count; }
  // PCM bytes held by the decoded slots.
  size_t PcmBytes() const;
  // The PCM of a decoded slot in the device's format (empty when not decoded).
  const std::vector<uint8_t>& Pcm(int index) const;
  bool HasScratchBuffer() const { return m_scratch != nullptr; }

  // Where the sound manager reports a failed clip creation ("Not Sound Buffer Create",
  // caption "DirectSound"). It must not block; the default logs only.
  using MessageBoxFn = void (*)(const char* text, const char* caption);
  static void SetMessageBoxHandler(MessageBoxFn fn);

  // Device format: 44100 Hz, 16-bit little-endian, two channels.
  static constexpr int kDeviceRate = 44100;

 private:
  struct Decoded;
  struct Job {
    int index;
    const char* file;  // the table's own text
  };
  // Reads and decodes `file` into `out` (in the device's format) using a buffer of its own.
  static void DecodeSlotFile(const char* file, Decoded* out);
  // Reads and decodes one file into `out` using `scratch`; false on failure.
  static bool DecodeFile(const char* file, uint8_t* scratch, size_t scratch_size, Decoded* out);
  // Converts decoded PCM to the device's rate; the error text when it cannot.
  static const char* ToDeviceFormat(Decoded* decoded);
  // Makes slot `index`'s clip from PCM in the device format.
  void CreateSlot(int index, Decoded* decoded);
  void ReleaseSlot(int index);
  // Queues slot `index` for the decoding thread, which starts on the first job.
  void RequestDecode(int index);
  void DecodeLoop();
  void StopDecoding();
  // Releases the least recently played clips until the decoded PCM fits the budget.
  void KeepBudget();
  void FreeSlots();

  int32_t m_enabled = 1;
  uint8_t* m_scratch = nullptr;
  int32_t m_scratch_size = 0;
  std::vector<int32_t> m_flags;
  int32_t m_count = 0;
  bool m_device_open = false;
  bool m_audio_subsystem = false;
  std::vector<Mix_Chunk*> m_chunks;
  // Each slot owns its PCM; the clip only points into it.
  std::vector<std::vector<uint8_t>> m_pcm;
  // Per slot: its file was there at start-up (cleared when it cannot be decoded).
  std::vector<bool> m_present;
  // Per slot: the play waiting for the PCM (-1 none, 0 once, 1 looping), whether a
  // decoding job is out, and when it was last played (a count of plays).
  std::vector<int8_t> m_waiting_play;
  std::vector<bool> m_decoding;
  std::vector<uint64_t> m_last_played;
  uint64_t m_plays = 0;
  size_t m_budget = kDecodedBudget;

  // The decoding thread and what it shares with the main thread, under m_mutex.
  std::thread m_worker;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_jobs;
  std::vector<std::pair<int, std::unique_ptr<Decoded>>> m_done;
  bool m_stop = false;
};
