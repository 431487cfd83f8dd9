// Input script loader, parser and per-frame player.
#include "diag/input_script.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/crash_report.h"
#include "runtime/common/output_file.h"
#include "runtime/common/text_escape.h"
#include "runtime/common/whole_text.h"
#include "runtime/engine/registers.h"

InputScript g_input_script;

namespace {

constexpr int kKeywordChars = 63;
constexpr int kOperandChars = 259;
constexpr int kAssertReasonSize = 160;
// How much of an over-long line its message shows: the whole of it would
// bury the reason.
constexpr int kLineStartChars = 40;

// Text as messages show it (text_escape.h), for the loader's messages,
// which may allocate.
std::string shown(const char* text, std::size_t bytes) {
  std::string out(kEscapedBytesPerByte * bytes + 1, '\0');
  text_escape(&out[0], out.size(), text, bytes);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string shown(const char* text) { return shown(text, std::strlen(text)); }

// How many of the bytes of text hold whole characters, when its end may
// have cut the last one: the first bytes of a UTF-8 sequence left without
// the rest of it are dropped, as the "..." after them stands for that rest.
std::size_t uncut_length(const char* text, std::size_t bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t back = 1; back <= 3 && back <= bytes; ++back) {
    const unsigned char b = p[bytes - back];
    if (b >= 0x80 && b <= 0xBF) continue;  // a continuation byte: its start lies further back
    const std::size_t needs = std::size_t(utf8_sequence_bytes(b));
    return needs > back ? bytes - back : bytes;
  }
  return bytes;
}

// What the message of an over-long line shows of it: its first
// kLineStartChars characters after any leading blanks, counted as UTF-8
// characters so that none is cut in half, then "...". text holds the bytes
// the reader kept of the line (a NUL byte among them is a character too),
// and the reader's cut may have fallen inside a character.
std::string line_start(const char* text, std::size_t bytes) {
  const std::size_t end = uncut_length(text, bytes);
  const std::size_t first = std::strspn(text, " \t");
  std::size_t last = first;
  for (int chars = 0; chars < kLineStartChars && last < end; ++chars)
    last += std::size_t(utf8_char_bytes(text + last));
  return shown(text + first, last - first) + "...";
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

struct Number {
  bool negative;
  bool too_large;  // the magnitude does not fit in 32 bits
  bool digits;     // at least one digit was read
  bool whole;      // the digits run to the end of the text
  u64 magnitude;
};

// Reads a number the way the script language writes it: a sign, then
// digits of the base; base 0 picks hexadecimal after "0x", octal after a
// leading "0", else decimal; base 16 takes an optional "0x". The parser
// takes an operand only when the digits make up the whole of it.
Number read_number(const char* s, int base) {
  Number n{false, false, false, false, 0};
  while (is_space(*s)) ++s;
  if (*s == '+' || *s == '-') n.negative = *s++ == '-';
  const bool hex_prefix = s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit_value(s[2]) < 16;
  if (base == 0) base = hex_prefix ? 16 : (s[0] == '0' ? 8 : 10);
  if (base == 16 && hex_prefix) s += 2;
  for (; digit_value(*s) < base; ++s) {
    n.digits = true;
    n.magnitude = n.magnitude * u64(base) + u64(digit_value(*s));
    if (n.magnitude > 0xFFFFFFFFull) {
      n.too_large = true;
      n.magnitude = 0x100000000ull;  // keeps the product small; the value is settled
    }
  }
  n.whole = n.digits && *s == 0;
  return n;
}

// What an operand stands for, and so which numbers it takes.
enum OperandRule : int {
  kOpNone = 0,  // not a number (button, path, word)
  kOpCount,     // frames: 0 .. $FFFFFFFF
  kOpStatus,    // EXIT status: 0 .. 255 (the process keeps 8 bits)
  kOpSigned,    // MOUSE coordinate: the 32-bit signed range
  kOpAddress,   // 68000 address: 0 .. $FFFFFFFF (the bus keeps 24 bits)
  kOpValue8,    // value of a byte: 0 .. $FF, or -$80 .. -1
  kOpValue16,   // value of a word: 0 .. $FFFF, or -$8000 .. -1
  kOpValue32,   // value of a long: 0 .. $FFFFFFFF, or -$80000000 .. -1
};

// Reads one numeric operand by its rule. Returns true with the value (a
// negative value of a RAM size stored as its two's complement in that
// size); otherwise false with the reason in why.
bool read_operand(const char* text, int base, OperandRule rule, u32* out, char* why,
                  std::size_t cap) {
  const Number n = read_number(text, base);
  if (!n.whole) {
    // "08" and "09" are the usual slip: a leading 0 reads the rest as octal.
    const bool octal_slip = base == 0 && text[0] == '0' && text[1] != 0 &&
                            std::strspn(text, "0123456789") == std::strlen(text);
    std::snprintf(why, cap,
                  octal_slip ? "\"%s\" is not a number: a leading 0 makes it octal"
                             : "\"%s\" is not a number",
                  text);
    return false;
  }
  const u64 m = n.magnitude;
  const bool below_zero = n.negative && m != 0;
  const char* problem = nullptr;
  char buf[kOperandChars + 48];
  switch (rule) {
    case kOpCount:
      if (below_zero) problem = "a frame count cannot be negative";
      break;
    case kOpStatus:
      if (below_zero || m > 255) problem = "EXIT status must be 0..255";
      break;
    case kOpAddress:
      if (below_zero) problem = "an address cannot be negative";
      break;
    case kOpSigned:
      if (n.too_large || m > (n.negative ? 0x80000000ull : 0x7FFFFFFFull)) {
        std::snprintf(buf, sizeof buf, "\"%s\" is outside the 32-bit signed range", text);
        problem = buf;
      }
      break;
    case kOpValue8:
    case kOpValue16:
    case kOpValue32: {
      const int bits = rule == kOpValue8 ? 8 : (rule == kOpValue16 ? 16 : 32);
      const u64 top = (1ull << bits) - 1;
      if (n.too_large || m > (n.negative ? (top + 1) / 2 : top)) {
        std::snprintf(buf, sizeof buf, "value %s does not fit %d bits", text, bits);
        problem = buf;
      } else {
        *out = u32((n.negative ? 0 - m : m) & top);
        return true;
      }
      break;
    }
    default:
      break;
  }
  if (!problem && n.too_large) {
    std::snprintf(buf, sizeof buf, "\"%s\" does not fit 32 bits", text);
    problem = buf;
  }
  if (problem) {
    std::snprintf(why, cap, "%s", problem);
    return false;
  }
  *out = rule == kOpSigned && n.negative ? u32(0u - u32(m)) : u32(m);
  return true;
}

// Copies the next token of at most max characters into out; a longer run
// of non-space characters leaves its remainder for the next token.
bool next_token(const char** s, char* out, int max) {
  const char* p = *s;
  while (is_space(*p)) ++p;
  if (!*p) return false;
  int n = 0;
  while (*p && !is_space(*p) && n < max) out[n++] = *p++;
  out[n] = 0;
  *s = p;
  return true;
}

// A line holds no longer path: it always fits.
static_assert(kScriptPathSize > kScriptLineChars, "a script path must fit whole");
void copy_path(char* out, const char* text) { copy_whole(out, kScriptPathSize, text); }

// The one way a line is refused, and always with its reason: a bare "parse
// error" leaves the writer of the script guessing. The line's bytes are
// shown whole (a NUL byte among them ends nothing), or by their start when
// the line is over-long; the reason quotes the line's words, so it is
// escaped too.
int parse_error(int line_number, const char* line, std::size_t bytes, const char* why,
                bool over_long) {
  std::fprintf(stderr, "input_script: parse error at line %d: %s (%s)\n", line_number,
               (over_long ? line_start(line, bytes) : shown(line, bytes)).c_str(),
               shown(why).c_str());
  return 0;
}

// The parser's lines hold no NUL byte: the loader refuses those first.
int parse_error(int line_number, const char* line, const char* why) {
  return parse_error(line_number, line, std::strlen(line), why, false);
}

// Copies a request's path into out when out is given: whole, or not at all
// (false, and the request stays), as a cut path would name another file.
bool path_out(const char* path, char* out, std::size_t cap) {
  if (!out || cap == 0) return true;
  return copy_whole(out, cap, path);
}

bool take_request(ScriptRequest* r, char* out, std::size_t cap) {
  if (r->path[0] == 0 || !path_out(r->path, out, cap)) return false;
  r->path[0] = 0;
  return true;
}

void set_request(ScriptRequest* r, const char* path) { copy_path(r->path, path); }

void say_requested(const char* what, unsigned long long frame, const char* path) {
  char escaped[kEscapedBytesPerByte * kScriptPathSize + 1];
  text_escape(escaped, sizeof escaped, path, strnlen(path, kScriptPathSize - 1));
  std::fprintf(stderr, "[input_script] %s requested at frame %llu (path=%s)\n", what, frame,
               escaped);
}

struct ScriptLine {
  char text[kScriptLineChars + 1];  // the first 255 characters, line end not kept
  int length;                       // how many of them text holds, NUL bytes counted
  bool nul;                         // a NUL byte anywhere in the line
  bool inner_cr;                    // a CR anywhere in the line but at its end
  bool too_long;                    // more than 255 characters
};

// Reads one whole line of the file, so that every line has one number
// however long it is. Keeps its first 255 characters and reads past the
// rest; the line end (a line feed, a CR before it, or the end of the file)
// is neither kept nor counted. Returns false at the end of the file, and
// on a read error with its errno in *error: a line the error cut short is
// not the line the file holds. *offset counts the bytes read, and reading
// stops once it passes the size limit, so a file that grows while it is
// read cannot keep the loader reading.
bool read_line(std::FILE* f, ScriptLine* line, long* offset, int* error) {
  int kept = 0, c = 0;
  long length = 0;
  bool read_any = false, ends_in_cr = false;
  line->nul = line->inner_cr = false;
  while (*offset <= kScriptMaxBytes && (c = std::getc(f)) != EOF) {
    ++*offset;
    read_any = true;
    if (c == '\n') break;
    if (ends_in_cr) line->inner_cr = true;  // the CR before this byte ended nothing
    if (c == 0) line->nul = true;
    if (kept < kScriptLineChars) line->text[kept++] = char(c);
    ++length;
    ends_in_cr = c == '\r';
  }
  if (std::ferror(f)) {
    *error = errno != 0 ? errno : EIO;
    return false;
  }
  if (ends_in_cr) {
    --length;
    if (kept > length) kept = int(length);
  }
  line->text[kept] = 0;
  line->length = kept;
  line->too_long = length > kScriptLineChars;
  return read_any;
}

[[noreturn]] void assertion_failed(const ScriptDirective& d, u32 got, u64 frame) {
  char reason[kAssertReasonSize];
  if (d.kind == kScriptAssertRam8)
    std::snprintf(reason, sizeof reason,
                  "input_script line %d: ASSERT_RAM8 $%06X expected $%02X got $%02X", d.source_line,
                  d.operand1, d.operand2 & 0xFF, got);
  else
    std::snprintf(reason, sizeof reason,
                  "input_script line %d: ASSERT_RAM16 $%06X expected $%04X got $%04X",
                  d.source_line, d.operand1, d.operand2 & 0xFFFF, got);
  crash_report(reason, &g_regs, d.operand1, 0, frame);
  // Nothing else of the run may happen (no request, no SRAM flush, no
  // shutdown), but what trace files hold so far reaches the disk.
  std::fflush(nullptr);
  std::_Exit(3);
}

// The loader's parser: path names the file in the one message that is about
// the whole script rather than the line; nullptr when there is no file.
int parse_line(char* line, int line_number, const char* path) {
  InputScript& s = g_input_script;
  if (char* hash = std::strchr(line, '#')) *hash = 0;
  std::size_t len = std::strlen(line);
  while (len > 0 && is_space(line[len - 1])) line[--len] = 0;
  while (is_space(*line)) ++line;
  if (!*line) return 1;
  if (s.count >= kScriptMaxDirectives) {
    if (path)
      std::fprintf(stderr, "input_script: too many directives at line %d of '%s' (at most %d)\n",
                   line_number, shown(path).c_str(), kScriptMaxDirectives);
    else
      std::fprintf(stderr, "input_script: too many directives at line %d (at most %d)\n",
                   line_number, kScriptMaxDirectives);
    return 0;
  }
  ScriptDirective& d = s.directives[s.count];
  std::memset(&d, 0, sizeof d);
  d.source_line = line_number;

  char keyword[kKeywordChars + 1] = "", op1[kOperandChars + 1] = "", op2[kOperandChars + 1] = "";
  const char* cursor = line;
  int tokens = 0;
  if (next_token(&cursor, keyword, kKeywordChars)) ++tokens;
  if (tokens == 1 && next_token(&cursor, op1, kOperandChars)) ++tokens;
  if (tokens == 2 && next_token(&cursor, op2, kOperandChars)) ++tokens;
  char rest[kOperandChars + 1];
  const bool more = tokens == 3 && next_token(&cursor, rest, kOperandChars);
  const int operands = tokens - 1 + (more ? 1 : 0);
  auto is = [&](const char* word) { return strcasecmp(keyword, word) == 0; };
  const int player = s.current_player;

  if (is("PLAYER")) {
    if (operands == 0) return parse_error(line_number, line, "PLAYER needs a player number");
    if (operands > 1) return parse_error(line_number, line, "too many operands");
    if (op1[1] != 0 || op1[0] < '1' || op1[0] > '6')
      return parse_error(line_number, line, "PLAYER takes 1 to 6");
    s.current_player = op1[0] - '1';
    s.driven[s.current_player] = 1;
    return 1;
  }
  // The fewest and the most operands each directive takes, what the
  // required ones are, and what each operand stands for, with the base of
  // its numbers.
  struct Shape {
    const char* keyword;
    int min_operands, max_operands;
    const char* needs;
    OperandRule rule[2];
    int base;
  };
  static const Shape kShapes[] = {
      {"WAIT", 1, 1, "a number of frames", {kOpCount, kOpNone}, 0},
      {"HOLD", 1, 1, "a button", {kOpNone, kOpNone}, 0},
      {"RELEASE", 0, 1, "", {kOpNone, kOpNone}, 0},
      {"PRESS", 2, 2, "a button and a number of frames", {kOpNone, kOpCount}, 0},
      {"ASSERT_RAM8", 2, 2, "an address and a value", {kOpAddress, kOpValue8}, 16},
      {"WAIT_RAM8", 2, 2, "an address and a value", {kOpAddress, kOpValue8}, 16},
      {"ASSERT_RAM16", 2, 2, "an address and a value", {kOpAddress, kOpValue16}, 16},
      {"WAIT_RAM16", 2, 2, "an address and a value", {kOpAddress, kOpValue16}, 16},
      {"WRITE_RAM8", 2, 2, "an address and a value", {kOpAddress, kOpValue8}, 16},
      {"WRITE_RAM16", 2, 2, "an address and a value", {kOpAddress, kOpValue16}, 16},
      {"WRITE_RAM32", 2, 2, "an address and a value", {kOpAddress, kOpValue32}, 16},
      {"SCREENSHOT", 0, 1, "", {kOpNone, kOpNone}, 0},
      {"MOUSE", 2, 2, "x and y", {kOpSigned, kOpSigned}, 0},
      {"CLICK", 0, 1, "", {kOpNone, kOpNone}, 0},
      {"SAVE_STATE", 1, 1, "a path", {kOpNone, kOpNone}, 0},
      {"LOAD_STATE", 1, 1, "a path", {kOpNone, kOpNone}, 0},
      {"DUMP_RAM", 1, 1, "a path", {kOpNone, kOpNone}, 0},
      {"DUMP_VRAM", 1, 1, "a path", {kOpNone, kOpNone}, 0},
      {"EXIT", 0, 1, "", {kOpStatus, kOpNone}, 0},
  };
  const Shape* shape = nullptr;
  for (const Shape& candidate : kShapes) {
    if (is(candidate.keyword)) {
      shape = &candidate;
      break;
    }
  }
  char why[kOperandChars + 96];
  if (!shape) {
    // The whole first word, also when it is longer than a keyword token.
    std::snprintf(why, sizeof why, "unknown directive %.*s", int(std::strcspn(line, " \t\n\r\v\f")),
                  line);
    return parse_error(line_number, line, why);
  }
  if (operands > shape->max_operands) return parse_error(line_number, line, "too many operands");
  if (operands < shape->min_operands) {
    std::snprintf(why, sizeof why, "%s needs %s", shape->keyword, shape->needs);
    return parse_error(line_number, line, why);
  }
  u32 number[2] = {0, 0};
  const char* ops[2] = {op1, op2};
  for (int i = 0; i < 2; ++i) {
    if (shape->rule[i] == kOpNone || operands <= i) continue;
    if (!read_operand(ops[i], shape->base, shape->rule[i], &number[i], why, sizeof why))
      return parse_error(line_number, line, why);
  }
  // Names the word and every button there is, so that the message alone
  // shows the fix.
  auto bad_button = [&]() {
    std::snprintf(why, sizeof why,
                  "\"%s\" is not a button: UP, DOWN, LEFT, RIGHT, A, B, C or START", op1);
    return parse_error(line_number, line, why);
  };

  if (is("WAIT")) {
    d.kind = kScriptWait;
    d.operand1 = number[0];
  } else if (is("HOLD") || is("PRESS")) {
    const bool press = is("PRESS");
    if (!input_script_button(op1, &d.buttons)) return bad_button();
    d.kind = press ? kScriptPress : kScriptHold;
    d.operand1 = u32(player);
    if (press) d.operand2 = number[1];
    s.driven[player] = 1;
  } else if (is("RELEASE")) {
    d.buttons = 0xFF;
    if (operands >= 1 && !input_script_button(op1, &d.buttons)) return bad_button();
    d.kind = kScriptRelease;
    d.operand1 = u32(player);
  } else if (is("ASSERT_RAM8") || is("WAIT_RAM8") || is("ASSERT_RAM16") || is("WAIT_RAM16") ||
             is("WRITE_RAM8") || is("WRITE_RAM16") || is("WRITE_RAM32")) {
    d.kind = is("ASSERT_RAM8")    ? kScriptAssertRam8
             : is("WAIT_RAM8")    ? kScriptWaitRam8
             : is("ASSERT_RAM16") ? kScriptAssertRam16
             : is("WAIT_RAM16")   ? kScriptWaitRam16
             : is("WRITE_RAM8")   ? kScriptWriteRam8
             : is("WRITE_RAM16")  ? kScriptWriteRam16
                                  : kScriptWriteRam32;
    d.operand1 = number[0];
    d.operand2 = number[1];
  } else if (is("SCREENSHOT")) {
    d.kind = kScriptScreenshot;
    copy_path(d.path, operands >= 1 ? op1 : "screenshot.png");
  } else if (is("MOUSE")) {
    d.kind = kScriptMouse;
    d.operand1 = number[0];
    d.operand2 = number[1];
  } else if (is("CLICK")) {
    // Any other word would silently turn into a left click.
    if (operands >= 1 && strcasecmp(op1, "RIGHT") != 0 && strcasecmp(op1, "LEFT") != 0)
      return parse_error(line_number, line, "CLICK takes LEFT or RIGHT");
    d.kind = kScriptClick;
    d.operand1 = operands >= 1 && strcasecmp(op1, "RIGHT") == 0 ? 1 : 0;
  } else if (is("SAVE_STATE") || is("LOAD_STATE") || is("DUMP_RAM") || is("DUMP_VRAM")) {
    d.kind = is("SAVE_STATE")   ? kScriptSaveState
             : is("LOAD_STATE") ? kScriptLoadState
             : is("DUMP_RAM")   ? kScriptDumpRam
                                : kScriptDumpVram;
    copy_path(d.path, op1);
  } else {  // EXIT, the last of the shapes
    d.kind = kScriptExit;
    d.operand1 = number[0];  // 0 when omitted
  }
  ++s.count;
  return 1;
}

}  // namespace

int input_script_button(const char* name, u8* mask) {
  static const struct {
    const char* name;
    u8 mask;
  } kButtons[] = {{"UP", 0x01}, {"DOWN", 0x02}, {"LEFT", 0x04}, {"RIGHT", 0x08},
                  {"B", 0x10},  {"C", 0x20},    {"A", 0x40},    {"START", 0x80}};
  for (const auto& b : kButtons) {
    if (strcasecmp(name, b.name) == 0) {
      if (mask) *mask = b.mask;
      return 1;
    }
  }
  return 0;
}

int input_script_parse_line(char* line, int line_number) {
  return parse_line(line, line_number, nullptr);
}

int input_script_load(const char* path) {
  std::memset(&g_input_script, 0, sizeof g_input_script);
  if (!path) return 0;
  // By type and without blocking: a FIFO, a device or a directory is no
  // script, and an endless stream would be read for ever.
  char why[96];
  long long size = 0;
  std::FILE* f = input_file_open(path, why, sizeof why, &size);
  const bool not_regular = !f && errno == EINVAL;
  const std::string name = shown(path);
  if (!f) {
    std::fprintf(stderr, "input_script: cannot %s '%s': %s\n", not_regular ? "use" : "open",
                 name.c_str(), why);
    return 0;
  }
  if (size > kScriptMaxBytes) {
    std::fprintf(stderr,
                 "input_script: cannot use '%s': %lld bytes, more than a script may hold (%ld)\n",
                 name.c_str(), size, kScriptMaxBytes);
    std::fclose(f);
    return 0;
  }
  // A UTF-8 byte-order mark at the start is no part of the first line.
  // Should this read fail, the rewind clears the error and the lines are
  // read from the start again, where the error shows.
  unsigned char bom[3] = {0, 0, 0};
  if (std::fread(bom, 1, 3, f) != 3 || bom[0] != 0xEF || bom[1] != 0xBB || bom[2] != 0xBF)
    std::rewind(f);
  ScriptLine line;
  long offset = std::ftell(f);
  int line_number = 0;
  int read_error = 0;
  while (read_line(f, &line, &offset, &read_error)) {
    ++line_number;
    if (offset > kScriptMaxBytes) {  // grew since it was measured
      std::fprintf(stderr,
                   "input_script: cannot use '%s': more than a script may hold (%ld bytes)\n",
                   name.c_str(), kScriptMaxBytes);
      std::fclose(f);
      return 0;
    }
    // A CR inside a line is refused, comment or not: it is no white space
    // the writer meant, and a file of CR line ends read as one line would
    // otherwise be taken as one comment, or as one line of too many
    // operands.
    const char* refusal = line.nul        ? "NUL byte in the line"
                          : line.inner_cr ? "carriage return inside the line"
                                          : nullptr;
    // Past 255 characters only a comment may go on, and it is dropped
    // unread; anything else would be taken cut short.
    char too_long[64];
    if (!refusal && line.too_long && !std::strchr(line.text, '#')) {
      std::snprintf(too_long, sizeof too_long, "line longer than %d characters", kScriptLineChars);
      refusal = too_long;
    }
    if (refusal) {
      parse_error(line_number, line.text, std::size_t(line.length), refusal, line.too_long);
      std::fclose(f);
      return 0;
    }
    if (!parse_line(line.text, line_number, path)) {
      std::fclose(f);
      return 0;
    }
  }
  // Loaded up to a failed read, the script would run shorter than written.
  if (read_error) {
    std::fprintf(stderr, "input_script: cannot read '%s': %s\n", name.c_str(),
                 std::strerror(read_error));
    std::fclose(f);
    return 0;
  }
  std::fclose(f);
  g_input_script.active = true;
  std::fprintf(stderr, "input_script: loaded %d directives from %s\n", int(g_input_script.count),
               name.c_str());
  return 1;
}

void input_script_step(u32 frame_number, u8 (*peek8)(u32), u16 (*peek16)(u32),
                       void (*poke8)(u32, u8), void (*poke16)(u32, u16), void (*poke32)(u32, u32)) {
  InputScript& s = g_input_script;
  if (!s.active) return;
  const u64 frame = frame_number;
  const unsigned long long f = frame;
  // Presses run out on every step, also while a WAIT holds the script.
  for (int p = 0; p < kScriptPlayers; ++p) {
    for (int b = 0; b < 8; ++b) {
      if (s.release_frame[p][b] != 0 && s.release_frame[p][b] <= frame) {
        s.held[p] = u8(s.held[p] & ~(1u << b));
        s.release_frame[p][b] = 0;
      }
    }
  }
  // The host ends the run after an EXIT; should a step still come, the
  // directives after it stay unrun all the same.
  if (s.exit_requested || frame < s.resume_frame) return;
  while (s.cursor < s.count) {
    const ScriptDirective& d = s.directives[s.cursor];
    switch (d.kind) {
      case kScriptWait:
        ++s.cursor;
        s.resume_frame = frame + d.operand1;
        if (frame < s.resume_frame) return;
        continue;
      case kScriptHold:
      case kScriptRelease:
      case kScriptPress: {
        u8& held = s.held[d.operand1];
        for (int b = 0; b < 8; ++b) {
          if (!(d.buttons & (1u << b))) continue;
          u64& timer = s.release_frame[d.operand1][b];
          const bool down = d.kind == kScriptHold || (d.kind == kScriptPress && d.operand2 > 0);
          held = down ? u8(held | (1u << b)) : u8(held & ~(1u << b));
          timer = d.kind == kScriptPress && d.operand2 > 0 ? frame + d.operand2 : 0;
        }
        break;
      }
      case kScriptAssertRam8:
      case kScriptWaitRam8:
      case kScriptAssertRam16:
      case kScriptWaitRam16: {
        const bool byte = d.kind == kScriptAssertRam8 || d.kind == kScriptWaitRam8;
        const u32 got = byte ? (peek8 ? peek8(d.operand1) : 0) : (peek16 ? peek16(d.operand1) : 0);
        const u32 want = d.operand2 & (byte ? 0xFFu : 0xFFFFu);
        if (got != want) {
          if (d.kind == kScriptWaitRam8 || d.kind == kScriptWaitRam16) return;
          assertion_failed(d, got, frame);
        }
        break;
      }
      case kScriptWriteRam8:
        if (poke8) poke8(d.operand1, u8(d.operand2));
        std::fprintf(stderr, "[input_script] WRITE_RAM8 at frame %llu ($%06X=$%02X)\n", f,
                     d.operand1, d.operand2 & 0xFF);
        break;
      case kScriptWriteRam16:
        if (poke16) poke16(d.operand1, u16(d.operand2));
        std::fprintf(stderr, "[input_script] WRITE_RAM16 at frame %llu ($%06X=$%04X)\n", f,
                     d.operand1, d.operand2 & 0xFFFF);
        break;
      case kScriptWriteRam32:
        if (poke32) poke32(d.operand1, d.operand2);
        std::fprintf(stderr, "[input_script] WRITE_RAM32 at frame %llu ($%06X=$%08X)\n", f,
                     d.operand1, d.operand2);
        break;
      case kScriptScreenshot:
        set_request(&s.screenshot_request, d.path);
        say_requested("SCREENSHOT", f, d.path);
        break;
      case kScriptSaveState:
        if (s.save_request_count < kScriptMaxDirectives)
          s.save_requests[s.save_request_count++] = s.cursor;
        say_requested("SAVE_STATE", f, d.path);
        break;
      case kScriptLoadState:
        set_request(&s.load_request, d.path);
        say_requested("LOAD_STATE", f, d.path);
        break;
      case kScriptDumpRam:
        set_request(&s.ram_dump_request, d.path);
        say_requested("DUMP_RAM", f, d.path);
        break;
      case kScriptDumpVram:
        set_request(&s.vram_dump_request, d.path);
        say_requested("DUMP_VRAM", f, d.path);
        break;
      case kScriptMouse:
        s.mouse_x = s32(d.operand1);
        s.mouse_y = s32(d.operand2);
        s.mouse_set = true;
        std::fprintf(stderr, "[input_script] MOUSE %d,%d at frame %llu\n", s.mouse_x, s.mouse_y, f);
        break;
      case kScriptClick:
        if (d.operand1 == 1)
          s.right_click = 1;
        else
          s.left_click = 1;
        std::fprintf(stderr, "[input_script] CLICK %s at frame %llu\n",
                     d.operand1 == 1 ? "RIGHT" : "LEFT", f);
        break;
      case kScriptExit:
        s.exit_code = d.operand1;
        s.exit_requested = true;
        std::fprintf(stderr, "[input_script] EXIT %d at frame %llu\n", int(d.operand1), f);
        ++s.cursor;
        return;
      default:
        break;
    }
    ++s.cursor;
  }
}

int input_script_active() { return g_input_script.active ? 1 : 0; }

u16 input_script_held(int player) {
  if (!g_input_script.active || player < 0 || player >= kScriptPlayers) return 0;
  return g_input_script.held[player];
}

int input_script_drives_player(int player) {
  if (!g_input_script.active || player < 0 || player >= kScriptPlayers) return 0;
  return g_input_script.driven[player] ? 1 : 0;
}

int input_script_mouse(int* x, int* y) {
  if (!g_input_script.active || !g_input_script.mouse_set) return 0;
  if (x) *x = g_input_script.mouse_x;
  if (y) *y = g_input_script.mouse_y;
  return 1;
}

void input_script_take_clicks(int* left, int* right) {
  if (left) *left = g_input_script.left_click;
  if (right) *right = g_input_script.right_click;
  g_input_script.left_click = 0;
  g_input_script.right_click = 0;
}

bool input_script_take_screenshot(char* out, std::size_t cap) {
  return take_request(&g_input_script.screenshot_request, out, cap);
}
bool input_script_take_save(char* out, std::size_t cap) {
  InputScript& s = g_input_script;
  if (s.save_request_next >= s.save_request_count) {
    s.save_request_next = s.save_request_count = 0;
    return false;
  }
  const ScriptDirective& d = s.directives[s.save_requests[s.save_request_next]];
  if (!path_out(d.path, out, cap)) return false;
  ++s.save_request_next;
  if (s.save_request_next == s.save_request_count) s.save_request_next = s.save_request_count = 0;
  return true;
}
bool input_script_take_load(char* out, std::size_t cap) {
  return take_request(&g_input_script.load_request, out, cap);
}
bool input_script_take_ram_dump(char* out, std::size_t cap) {
  return take_request(&g_input_script.ram_dump_request, out, cap);
}
bool input_script_take_vram_dump(char* out, std::size_t cap) {
  return take_request(&g_input_script.vram_dump_request, out, cap);
}

int input_script_exit_requested() { return g_input_script.exit_requested ? 1 : 0; }
int input_script_exit_code() { return int(g_input_script.exit_code); }
