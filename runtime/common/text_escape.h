// Text the program did not write (paths, names, options, values from the
// environment, lines of files) as its messages show it.
//
// Such text may hold any byte, and a carriage return or an escape sequence
// printed raw would rewrite the line on the terminal, or retitle or clear
// it. Valid UTF-8 stays as it is, so that names in any language read as
// written; control characters, DEL, the C1 controls (U+0080-U+009F, which
// some terminals obey) and bytes that start no UTF-8 character become \xNN
// (tab, CR and LF \t, \r and \n), and a backslash \\, so that every escape
// stands for the one byte it names.
//
// Nothing here allocates: the game fiber and the frame's end print through
// it too.
#pragma once
#include <cstddef>
#include <cstring>

// One byte at most takes four once escaped (\xNN): the escaped text of n
// bytes needs kEscapedBytesPerByte x n + 1 with its NUL.
constexpr std::size_t kEscapedBytesPerByte = 4;

// The longest path a message shows whole: Linux's PATH_MAX.
constexpr std::size_t kShownPathBytes = 4096;

// How many bytes a UTF-8 sequence that starts with lead takes: 2 to 4 for
// a byte that can start one ($C2-$F4), else 1. Only the lead byte is looked
// at; whether the bytes after it complete the sequence is not.
int utf8_sequence_bytes(unsigned char lead);

// How many bytes the character at text takes: a whole UTF-8 sequence (no
// overlong form, no surrogate, nothing past U+10FFFF), else 1. The text is
// NUL-terminated, or at least its sequence is whole or ends in a byte that
// is no continuation byte, so the look-ahead stops at its end.
int utf8_char_bytes(const char* text);

// 1 when the text (NUL-terminated) holds a byte that messages show as \xNN
// or \t, \r, \n: a control byte, DEL, a C1 control or a byte of no UTF-8
// character. A backslash is not counted.
int text_has_control(const char* text);

// Writes the first bytes bytes of text as messages show them into out, cap
// bytes with the NUL (cap 0 writes nothing). Returns 1 when the whole text
// fitted. Otherwise the text is cut between two characters (never inside a
// character or an escape), "..." marks the cut, and 0 is returned; a cap of
// 2 to 4 holds the mark alone, as many of its dots as fit. A cap of
// kEscapedBytesPerByte x bytes + 1 always fits.
int text_escape(char* out, std::size_t cap, const char* text, std::size_t bytes);

// A text escaped into a buffer of its own, for a printf %s:
//   std::fprintf(stderr, "[X] wrote %s\n", EscapedText<>(path).c_str());
// MaxBytes is the longest input shown whole (kShownPathBytes by default); a
// longer one is cut as text_escape cuts it. A null text shows as empty.
template <std::size_t MaxBytes = kShownPathBytes>
class EscapedText {
 public:
  explicit EscapedText(const char* text) {
    text_escape(text_, sizeof text_, text ? text : "", text ? std::strlen(text) : 0);
  }
  const char* c_str() const { return text_; }

 private:
  char text_[kEscapedBytesPerByte * MaxBytes + 1];
};
