// Commands that reach the sound output: delivery statistics, the delivery
// ring dump and the WAV capture.
#include <cstdio>
#include <cstring>

#include "diag/cmd_dispatch.h"
#include "diag/cmd_json.h"
#include "diag/cmd_server.h"
#include "runtime/sound/audio_output.h"
#include "runtime/sound/wav_capture.h"

namespace {

void cmd_audio_stats(const CmdContext& c) {
  DeliveryStats s;
  audio_delivery_stats(&s);
  char line[512];
  std::snprintf(line, sizeof(line),
                "{\"id\":%d,\"ok\":true,\"last_fm_frames\":%llu,\"last_psg_frames\":%llu,\"total_fm_frames\":%llu,"
                "\"total_psg_frames\":%llu,\"total_flushes\":%u,\"dropped_flushes\":%u,\"turbo_dropped_flushes\":%u,"
                "\"underrun_flushes\":%u,\"min_queued_bytes\":%u,\"queued_bytes\":%u,\"wav_active\":%d}",
                c.id, (unsigned long long)s.last_fm_frames, (unsigned long long)s.last_psg_frames,
                (unsigned long long)s.total_fm_frames, (unsigned long long)s.total_psg_frames, s.flushes,
                s.dropped, s.turbo_dropped, s.underruns, s.min_queued, audio_queued_bytes(), wav_capture_active());
  cmd_send_line(line);
}

void cmd_audio_delivery_dump(const CmdContext& c) {
  char path[260];
  if (!json_get_string(c.line, "path", path, sizeof(path)))
    std::snprintf(path, sizeof(path), "audio_delivery_ring.txt");
  if (!cmd_bare_file_name(path)) {
    cmd_reply_error(c.id, "path must be a plain file name");
    return;
  }
  if (audio_delivery_dump_write(path) != 0) {
    cmd_reply_error(c.id, "cannot open dump file");
    return;
  }
  char escaped[800];
  json_escape(escaped, sizeof(escaped), path);
  char line[900];
  std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"path\":\"%s\"}", c.id, escaped);
  cmd_send_line(line);
}

void cmd_audio_wav(const CmdContext& c) {
  char action[32];
  if (!json_get_string(c.line, "action", action, sizeof(action))) {
    cmd_reply_error(c.id, "missing action (start/stop/status)");
    return;
  }
  if (std::strcmp(action, "start") == 0) {
    char path[256];
    if (!json_get_string(c.line, "path", path, sizeof(path))) std::snprintf(path, sizeof(path), "audio_capture.wav");
    if (!cmd_bare_file_name(path)) {
      cmd_reply_error(c.id, "path must be a plain file name");
      return;
    }
    if (wav_capture_start(path) == 0)
      cmd_reply_ok(c.id);
    else
      cmd_reply_error(c.id, "cannot open wav file");
  } else if (std::strcmp(action, "stop") == 0) {
    wav_capture_stop();
    cmd_reply_ok(c.id);
  } else if (std::strcmp(action, "status") == 0) {
    char line[80];
    std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"active\":%d}", c.id, wav_capture_active());
    cmd_send_line(line);
  } else {
    cmd_reply_error(c.id, "action must be start/stop/status");
  }
}

}  // namespace

const CmdEntry kCmdAudioCommands[] = {
    {"audio_stats", cmd_audio_stats},
    {"audio_delivery_dump", cmd_audio_delivery_dump},
    {"audio_wav", cmd_audio_wav},
};
const int kCmdAudioCount = int(sizeof(kCmdAudioCommands) / sizeof(kCmdAudioCommands[0]));
