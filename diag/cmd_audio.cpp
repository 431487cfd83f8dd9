// Commands that reach the sound output (delivery statistics, the delivery
// ring dump, the WAV capture) and the trace logs (FM trace, memory-write
// log, the sound dump entries).
#include <cstdio>
#include <cstring>

#include "diag/cmd_dispatch.h"
#include "diag/cmd_json.h"
#include "diag/cmd_server.h"
#include "diag/fm_trace.h"
#include "diag/mem_write_log.h"
#include "diag/trace_stubs.h"
#include "runtime/common/output_file.h"
#include "runtime/sound/audio_output.h"
#include "runtime/sound/wav_capture.h"

namespace {

// Replies with one JSON line. It holds a single audio_delivery_stats snapshot plus the queued byte
// count and the WAV flag read at the same moment. The 64-bit counts are cast to unsigned long long
// to match %llu, and snprintf cuts the line at 512 bytes rather than overrun it.
void cmd_audio_stats(const CmdContext& c) {
  DeliveryStats s;
  audio_delivery_stats(&s);
  char line[512];
  std::snprintf(
      line, sizeof(line),
      "{\"id\":%d,\"ok\":true,\"last_fm_frames\":%llu,\"last_psg_frames\":%llu,\"total_fm_frames\":"
      "%llu,"
      "\"total_psg_frames\":%llu,\"total_flushes\":%u,\"dropped_flushes\":%u,\"turbo_dropped_"
      "flushes\":%u,"
      "\"underrun_flushes\":%u,\"min_queued_bytes\":%u,\"queued_bytes\":%u,\"wav_active\":%d}",
      c.id, (unsigned long long)s.last_fm_frames, (unsigned long long)s.last_psg_frames,
      (unsigned long long)s.total_fm_frames, (unsigned long long)s.total_psg_frames, s.flushes,
      s.dropped, s.turbo_dropped, s.underruns, s.min_queued, audio_queued_bytes(),
      wav_capture_active());
  cmd_send_line(line);
}

// The checks run in order: name fetch, plain-name test, output_check, then the write. Any one that
// fails stops the handler before a file is touched. The default name is audio_delivery_ring.txt.
void cmd_audio_delivery_dump(const CmdContext& c) {
  char path[kCmdPathSize];
  if (!cmd_get_path(c, "audio_delivery_ring.txt", path)) return;
  if (!cmd_bare_file_name(path)) {
    cmd_reply_error(c.id, "path must be a plain file name");
    return;
  }
  // A name that may not be written is refused here, in its one line: the
  // writer would add a line of its own with whatever errno the refusal left.
  if (!output_check("audio", path)) {
    cmd_reply_error(c.id, "refusing to write that file");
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

// A too-long action ends the handler with no reply of its own. An absent one is answered with the
// three accepted actions.
void cmd_audio_wav(const CmdContext& c) {
  char action[32];
  const JsonText given = cmd_get_text(c, "action", action, sizeof(action));
  if (given == JsonText::kTooLong) return;
  if (given == JsonText::kAbsent) {
    cmd_reply_error(c.id, "missing action (start/stop/status)");
    return;
  }
  if (std::strcmp(action, "start") == 0) {
    char path[kCmdPathSize];
    // Start defaults to audio_capture.wav and accepts only a plain file name before opening the
    // capture.
    if (!cmd_get_path(c, "audio_capture.wav", path)) return;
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
    std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"active\":%d}", c.id,
                  wav_capture_active());
    cmd_send_line(line);
  } else {
    cmd_reply_error(c.id, "action must be start/stop/status");
  }
}

void cmd_snd_dump(const CmdContext& c) {
  char prefix[160];
  if (cmd_get_text(c, "prefix", prefix, sizeof(prefix)) == JsonText::kTooLong) return;
  // The names are files in the working directory: a prefix may not lead
  // anywhere else.
  if (prefix[0] && !cmd_bare_file_name(prefix)) {
    cmd_reply_error(c.id, "prefix must be a plain file name part");
    return;
  }
  // A prefix that fits leaves room for every suffix: the names are whole.
  char chip[sizeof(prefix) + 16], snd[sizeof(prefix) + 16], z80[sizeof(prefix) + 16];
  std::snprintf(chip, sizeof(chip), "%schip_ring.txt", prefix);
  std::snprintf(snd, sizeof(snd), "%ssnd_ring.txt", prefix);
  std::snprintf(z80, sizeof(z80), "%sz80_ram.bin", prefix);
  const char* const names[3] = {chip, snd, z80};
  // All three dumps are tried even when one fails. A braced initializer runs its elements left to
  // right, so the chip ring is written first and the Z80 RAM last. Each call yields null on
  // success or a reason text.
  const char* const why[3] = {chip_ring_dump(chip), snd_ring_dump(snd), z80_ram_dump(z80)};
  JsonBuffer b;
  json_buffer_init(&b);
  // The reply goes through a growing JsonBuffer because the error text grows with the number and
  // length of reasons. The buffer is freed only after it is sent.
  snd_dump_reply(&b, c.id, names, why);
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

void cmd_fm_trace(const CmdContext& c) {
  char action[16];
  const JsonText given = cmd_get_text(c, "action", action, sizeof(action));
  if (given == JsonText::kTooLong) return;
  // With no action the reply is a status line, with no ok field.
  if (given == JsonText::kAbsent) {
    char line[120];
    std::snprintf(line, sizeof(line), "{\"id\":%d,\"active\":%s,\"frames\":%d}", c.id,
                  g_fm_trace.active ? "true" : "false", int(g_fm_trace.frames_traced));
    cmd_send_line(line);
    return;
  }
  if (std::strcmp(action, "on") == 0) {
    // A missing, zero or negative frames value falls back to kFmTraceDefaultFrames. The trace
    // starts from this command's frame, c.frame.
    s32 frames = json_get_int(c.line, "frames", kFmTraceDefaultFrames);
    if (frames < 1) frames = kFmTraceDefaultFrames;
    if (!fm_trace_arm(frames, c.frame)) {
      cmd_reply_error(c.id, "failed to open trace file");
      return;
    }
    char line[200];
    std::snprintf(line, sizeof(line),
                  "{\"id\":%d,\"ok\":true,\"file\":\"fm_trace_native.log\",\"max_frames\":%d,"
                  "\"start_frame\":%llu}",
                  c.id, frames, (unsigned long long)g_fm_trace.start_frame);
    cmd_send_line(line);
  } else if (std::strcmp(action, "off") == 0) {
    fm_trace_stop();
    cmd_reply_ok(c.id);
  } else {
    cmd_reply_error(c.id, "action must be on or off");
  }
}

// The "addrs" list of memory_write_log on: bare numbers (decimal, 0x hex,
// 0 octal), at most 32 taken. Returns the count, or -1 after an error reply.
// Nothing is changed here, so a refused request leaves a running log alone.
int parse_addrs(const CmdContext& c, u32* out) {
  // The key is found by a plain text search of the whole line, so the first "addrs" anywhere in it
  // is taken.
  const char* key = std::strstr(c.line, "\"addrs\"");
  if (!key) {
    cmd_reply_error(c.id, "missing addrs array");
    return -1;
  }
  // The search for '[' starts just past the seven-character key, and anything between the key and
  // the bracket is skipped.
  const char* p = std::strchr(key + 7, '[');
  if (!p) {
    cmd_reply_error(c.id, "addrs must be an array");
    return -1;
  }
  ++p;
  int n = 0;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',') ++p;
    // Commas and whitespace are skipped, so "[1,,2]" gives two addresses. Once the limit is
    // reached, later entries are left unread and draw no error.
    if (*p == ']' || *p == '\0' || n == kMemWriteLogMaxRanges) break;
    // A minus sign, a quote or a letter where a number should start is refused. So is a suffix
    // such as the "g" in "0x12g", which is met at the top of the next pass.
    if (*p < '0' || *p > '9') {
      cmd_reply_error(c.id, "addrs must hold bare numbers");
      return -1;
    }
    int base = 10;
    // "0x10" is read as 16 and "010" as 8. A lone "0x" gives 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      base = 8;
    }
    u64 v = 0;
    for (;; ++p) {
      int d = -1;
      if (*p >= '0' && *p <= '9')
        d = *p - '0';
      else if (base == 16 && *p >= 'a' && *p <= 'f')
        d = *p - 'a' + 10;
      else if (base == 16 && *p >= 'A' && *p <= 'F')
        d = *p - 'A' + 10;
      if (d < 0 || d >= base) break;
      v = v * u64(base) + u64(d);
      // The value saturates at 0xFFFFFFFF, so a long digit string cannot wrap.
      if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
    }
    // Only the low 24 bits are kept: 0x1FF0000 becomes 0xFF0000, and a saturated value becomes
    // 0xFFFFFF.
    out[n++] = u32(v) & 0xFFFFFF;
  }
  // "[]", or brackets holding only separators, is refused like a missing list.
  if (n == 0) {
    cmd_reply_error(c.id, "addrs empty");
    return -1;
  }
  return n;
}

void cmd_memory_write_log(const CmdContext& c) {
  char action[16];
  const MemWriteLog& m = g_mem_write_log;
  const JsonText given = cmd_get_text(c, "action", action, sizeof(action));
  if (given == JsonText::kTooLong) return;
  if (given == JsonText::kAbsent) {
    char line[140];
    std::snprintf(line, sizeof(line), "{\"id\":%d,\"active\":%s,\"frames\":%d,\"addrs\":%d}", c.id,
                  m.active ? "true" : "false", int(m.frames_logged), int(m.range_count));
    cmd_send_line(line);
    return;
  }
  if (std::strcmp(action, "on") == 0) {
    u32 addrs[kMemWriteLogMaxRanges];
    // The address list is parsed before anything is armed, so a refused list leaves a running log
    // untouched.
    const int n = parse_addrs(c, addrs);
    if (n < 0) return;
    // A missing or non-positive frames value falls back to kMemWriteLogCommandFrames.
    s32 frames = json_get_int(c.line, "frames", kMemWriteLogCommandFrames);
    if (frames < 1) frames = kMemWriteLogCommandFrames;
    if (!mem_write_log_arm_addresses(addrs, n, frames)) {
      cmd_reply_error(c.id, "failed to open log file");
      return;
    }
    char line[200];
    std::snprintf(line, sizeof(line),
                  "{\"id\":%d,\"ok\":true,\"file\":\"mem_write_log_native.log\",\"max_frames\":%d,"
                  "\"addrs\":%d}",
                  c.id, frames, n);
    cmd_send_line(line);
  } else if (std::strcmp(action, "off") == 0) {
    mem_write_log_stop();
    cmd_reply_ok(c.id);
  } else {
    cmd_reply_error(c.id, "action must be on or off");
  }
}

}  // namespace

// Builds the snd_dump reply; why[i] is null when dump i was written. ok is true only when all
// three were written. The error text names each failed file in order.
void snd_dump_reply(JsonBuffer* b, int id, const char* const names[3], const char* const why[3]) {
  static const char* const kKeys[3] = {"chip_ring", "snd_ring", "z80_ram"};
  int lost[3];
  int n = 0;
  for (int i = 0; i < 3; ++i)
    if (why[i]) lost[n++] = i;
  // one_reason holds when every failure gave the same reason text. With fewer than two failures it
  // stays true.
  bool one_reason = true;
  for (int k = 1; k < n; ++k)
    one_reason = one_reason && std::strcmp(why[lost[k]], why[lost[0]]) == 0;
  json_printf(b, "{\"id\":%d,\"ok\":%s", id, n ? "false" : "true");
  if (n) {
    json_printf(b, ",\"error\":\"");
    for (int k = 0; k < n; ++k) {
      const int i = lost[k];
      // Shared reason, three failures: "a, b and c not written: r". Two failures: "a and b not
      // written: r". Differing reasons: "a not written: x; b not written: y".
      if (k > 0) json_printf(b, "%s", !one_reason ? "; " : k == n - 1 ? " and " : ", ");
      json_append_escaped(b, names[i]);
      // When the reasons differ, each name gets its own reason. When they are shared, only the
      // last name carries it.
      if (!one_reason || k == n - 1) {
        json_printf(b, " not written: ");
        json_append_escaped(b, why[i]);
      }
    }
    json_printf(b, "\"");
  }
  // Only the files that hold their dump are named as written.
  for (int i = 0; i < 3; ++i) {
    if (why[i]) continue;
    json_printf(b, ",\"%s\":\"", kKeys[i]);
    json_append_escaped(b, names[i]);
    json_printf(b, "\"");
  }
  json_printf(b, "}");
}

// Maps each command name to its handler for the dispatcher.
const CmdEntry kCmdAudioCommands[] = {
    {"audio_stats", cmd_audio_stats}, {"audio_delivery_dump", cmd_audio_delivery_dump},
    {"audio_wav", cmd_audio_wav},     {"snd_dump", cmd_snd_dump},
    {"fm_trace", cmd_fm_trace},       {"memory_write_log", cmd_memory_write_log},
};
// The count is taken from the array's size, so adding an entry needs no other edit.
const int kCmdAudioCount = int(sizeof(kCmdAudioCommands) / sizeof(kCmdAudioCommands[0]));
