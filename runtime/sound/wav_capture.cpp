#include "runtime/sound/wav_capture.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/common/le.h"
#include "runtime/common/output_file.h"
#include "runtime/common/run_outputs.h"
#include "runtime/common/text_escape.h"
#include "runtime/sound/mixer.h"

namespace {

struct WavCapture {
  std::FILE* file;
  u32 data_bytes;  // sample bytes known to be in the file
  u32 max_data_bytes;
  RunOutput* out;  // what the capture is written for
};

WavCapture g_wav = {nullptr, 0, kWavMaxDataBytes, nullptr};
// A capture the run was not asked for.
RunOutput g_unasked;

// Rewrites the header for what the file really holds and closes it. Whatever
// happened before, the data chunk on disk ends where the header says. cut:
// the capture ends short of what it was handed (a failed write), not at its
// stop or its size limit.
void wav_finish(const char* why, bool cut) {
  if (g_wav.file == nullptr) return;
  std::FILE* f = g_wav.file;
  g_wav.file = nullptr;
  const u32 bytes = g_wav.data_bytes;
  int ok = 1;
  // A failed write may have left part of a frame behind the counted bytes.
  if (ftruncate(fileno(f), static_cast<off_t>(kWavHeaderBytes) + bytes) != 0) ok = 0;
  if (std::fseek(f, 0, SEEK_SET) != 0 || !wav_write_header(f, kAudioInternalRate, bytes)) ok = 0;
  if (std::fclose(f) != 0) ok = 0;
  if (why != nullptr) std::fprintf(stderr, "[WAV] %s; capture finished at %u bytes\n", why, bytes);
  if (!ok) std::fprintf(stderr, "[WAV] could not finalise the capture header: %s\n", std::strerror(errno));
  std::fprintf(stderr, "[audio] WAV capture stopped: %u bytes\n", bytes);
  run_output_done(g_wav.out, !cut && ok);
}

// How the run's end finishes a capture that is still running.
void finish_at_end(RunOutput* out) {
  if (g_wav.out == out) wav_finish(nullptr, false);
}

}  // namespace

void wav_header_bytes(u8* h, int rate, u32 data_bytes) {
  std::memcpy(h + 0, "RIFF", 4);
  le_store32(h + 4, data_bytes + 36u);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  le_store32(h + 16, 16);
  le_store16(h + 20, 1);  // PCM
  le_store16(h + 22, 2);  // channels
  le_store32(h + 24, static_cast<u32>(rate));
  le_store32(h + 28, static_cast<u32>(rate) * 4u);
  le_store16(h + 32, 4);   // block align
  le_store16(h + 34, 16);  // bits per sample
  std::memcpy(h + 36, "data", 4);
  le_store32(h + 40, data_bytes);
}

int wav_write_header(std::FILE* stream, int rate, u32 data_bytes) {
  u8 h[kWavHeaderBytes];
  wav_header_bytes(h, rate, data_bytes);
  return std::fwrite(h, 1, sizeof(h), stream) == sizeof(h) ? 1 : 0;
}

int wav_capture_start(RunOutput* out) {
  wav_finish(nullptr, false);
  if (!out->pending) return -1;  // lost before it was asked to start, and said
  const char* path = out->path;
  // The file is the capture's own: its end rewrites the header.
  std::FILE* f = output_stream_open("WAV", path, false, "failed to open %s", nullptr);
  if (f == nullptr) {
    run_output_done(out, false);
    return -1;
  }
  // Unbuffered, so every write reports what the file really took.
  std::setvbuf(f, nullptr, _IONBF, 0);
  errno = 0;
  if (!wav_write_header(f, kAudioInternalRate, 0)) {
    const int err = errno ? errno : EIO;
    std::fclose(f);
    std::fprintf(stderr, "[WAV] failed to write %s: %s\n", EscapedText<>(path).c_str(),
                 std::strerror(err));
    run_output_done(out, false);
    errno = err;
    return -1;
  }
  g_wav.file = f;
  g_wav.data_bytes = 0;
  g_wav.out = out;
  out->finish = finish_at_end;
  std::fprintf(stderr, "[audio] WAV capture started: %s\n", EscapedText<>(path).c_str());
  return 0;
}

int wav_capture_start(const char* path) {
  if (path == nullptr) return -1;
  wav_finish(nullptr, false);
  run_output_use(&g_unasked, kOutputWav, path);
  return wav_capture_start(&g_unasked);
}

void wav_capture_stop() { wav_finish(nullptr, false); }

int wav_capture_active() { return g_wav.file != nullptr ? 1 : 0; }

u32 wav_capture_bytes() { return g_wav.file != nullptr ? g_wav.data_bytes : 0; }

void wav_capture_set_max_data_bytes(u32 bytes) {
  if (bytes > kWavMaxDataBytes) bytes = kWavMaxDataBytes;
  g_wav.max_data_bytes = bytes & ~3u;
}

void wav_capture_write(const void* data, u32 bytes) {
  if (g_wav.file == nullptr || bytes == 0) return;
  const u32 room = g_wav.max_data_bytes - g_wav.data_bytes;
  const bool capped = bytes > room;
  const u32 take = capped ? (room & ~3u) : bytes;
  if (take > 0) {
    const size_t put = std::fwrite(data, 1, take, g_wav.file);
    g_wav.data_bytes += static_cast<u32>(put);
    if (put != take) {
      char why[160];
      std::snprintf(why, sizeof(why), "short write (%zu of %u bytes: %s)", put, take,
                    std::strerror(errno));
      // Keep whole frames only; the header then describes exactly the data.
      g_wav.data_bytes &= ~3u;
      wav_finish(why, true);
      return;
    }
    // Keep the sizes on disk current, so that a run that dies mid-capture
    // still leaves a file whose header describes its data. pwrite leaves the
    // append position alone.
    u8 h[kWavHeaderBytes];
    wav_header_bytes(h, kAudioInternalRate, g_wav.data_bytes);
    if (pwrite(fileno(g_wav.file), h, sizeof(h), 0) != static_cast<ssize_t>(sizeof(h))) {
      char why[160];
      std::snprintf(why, sizeof(why), "header update failed (%s)", std::strerror(errno));
      wav_finish(why, true);
      return;
    }
  }
  if (capped) {
    // The documented end of a capture, not a loss: the file holds a whole
    // WAV of everything up to it.
    wav_finish("size limit of a WAV file reached", false);
  }
}
