// The sound table's costs: its start-up (the 46 clips of the kit, build/snd/, looked
// for), decoding all of them into PCM (what start-up did before the clips were
// decoded by need) with the memory the PCM then holds, and one music loop's decoding
// alone (the longest wait of a first play).
//   build/bench/bench_sound_decode            (run from anywhere; finds the build folder)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/Log.h"
#include "media/DXSoundManager.h"
#include "media/Mp3Decoder.h"

namespace {

// The build folder: TOLVAN_BUILD_DIR, else the one this program was built into.
std::string KitFolder() {
  if (const char* b = std::getenv("TOLVAN_BUILD_DIR"); b && *b) return b;
  return TOLVAN_DEFAULT_BUILD_DIR;
}

bool EnterKit(benchmark::State& state) {
  const std::string kit = KitFolder();
  if (chdir(kit.c_str()) != 0 || !std::filesystem::exists("./snd/snd_bg_game.mp3")) {
    state.SkipWithError("the kit's sounds (build/snd/) are missing");
    return false;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  LogConfig quiet;
  quiet.sinks = 0;
  LogConfigure(quiet);
  return true;
}

// Arg 0: start-up only; arg 1: start-up, then every clip decoded on this thread.
void LoadTable(benchmark::State& state) {
  if (!EnterKit(state)) return;
  size_t pcm = 0;
  int loaded = 0;
  for (auto _ : state) {
    DXSoundManager* m = DXSoundManager::Instance();
    m->SetDecodedBudget(SIZE_MAX);
    loaded = m->LoadAll();
    if (state.range(0))
      for (int i = 0; i < m->SlotCount(); ++i) m->Decode(i);
    pcm = m->PcmBytes();
    state.PauseTiming();
    DXSoundManager::DestroyInstance();
    state.ResumeTiming();
  }
  state.counters["clips"] = loaded;
  state.counters["pcm_MiB"] = static_cast<double>(pcm) / (1024.0 * 1024.0);
  state.counters["seconds_of_audio"] = static_cast<double>(pcm) / (44100.0 * 4);
}
// A fixed count: each iteration also opens and closes the audio device (untimed, but
// tens of ms), which a minimum time would repeat thousands of times for the start-up.
BENCHMARK(LoadTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// One music loop alone, decoder only (no file access, no mixer).
void DecodeMusic(benchmark::State& state) {
  const std::string path = KitFolder() + "/snd/snd_bg_game.mp3";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    state.SkipWithError("the kit's sounds (build/snd/) are missing");
    return;
  }
  std::vector<uint8_t> mp3;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) mp3.insert(mp3.end(), buf, buf + n);
  std::fclose(f);
  std::vector<uint8_t> out(DXSoundManager::kScratchSize);
  int total = 0;
  for (auto _ : state) {
    total = mp3::DecodeToWave(mp3.data(), mp3.size(), out.data(), out.size());
    benchmark::DoNotOptimize(total);
  }
  state.counters["pcm_MiB"] = total / (1024.0 * 1024.0);
}
BENCHMARK(DecodeMusic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
