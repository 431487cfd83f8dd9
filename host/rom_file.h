// Choosing, reading and identifying the ROM image.
#pragma once
#include <cstddef>

#include "runtime/common/text_escape.h"
#include "runtime/common/types.h"

constexpr long kRomMaxBytes = 8 * 1024 * 1024;

// Reads the whole file into a fresh buffer (caller frees with std::free).
// Anything but a regular file is refused before a byte is read.
// Returns 0 to go on, else the exit status after printing the message.
int rom_read_file(const char* path, u8** bytes_out, long* size_out);
// Size and CRC-32 against the expected values (0 = not checked). Returns 0
// when the image matches; otherwise 1 with the message in out.
int rom_identity_check(const u8* bytes, long size, const char* title, u32 expected_size,
                       u32 expected_crc, char* out, std::size_t cap);

// The game's reset routine: every image of this game starts there, so its
// reset vector (the long at $000004) holds this address.
constexpr u32 kGameResetAddress = 0x000200;
// Whether the image can be the game at all: 1 when its reset vector is
// kGameResetAddress. Otherwise 0 with a one-line warning naming path and
// the vector in out; the run goes on (only the size is a hard check).
int rom_reset_vector_check(const u8* bytes, long size, const char* path, char* out,
                           std::size_t cap);
// A cap for that warning which holds it whole with any path messages show
// whole (text_escape.h).
constexpr std::size_t kRomWarningBytes = kEscapedBytesPerByte * kShownPathBytes + 1 + 192;

// The longest path the file chooser's answer may be, its line end not
// counted.
constexpr std::size_t kChosenPathBytes = 511;

// Runs a desktop file chooser (zenity, else kdialog) without a shell.
// Returns 1 with the chosen path in out (at most cap - 1 bytes), 0 when
// cancelled, when the answer names no file or when no chooser ran (none is
// started without a desktop session: DISPLAY or WAYLAND_DISPLAY), and -1
// when the answer was longer than cap - 1 bytes: one line has named it,
//   [ROM] the file chooser's answer is too long (N bytes, at most M): <path>; no image opened
// (the path shown as say_too_long shows a value).
int file_dialog_choose_rom(const char* title, char* out, std::size_t cap);
// The argument-vector runner behind it: runs argv[0] found on PATH, reads
// all its standard output (one trailing newline stripped, and not counted).
// Returns 1 when the program exited with 0 and printed something that fits
// in cap - 1 bytes, -1 when it could not be started (not installed), 0
// otherwise (cancel, failure, an answer too long: never cut). answer_bytes,
// when given, receives the length of the answer of a program that exited
// with 0, whether it fitted or not (else 0).
int run_capture(const char* const* argv, char* out, std::size_t cap,
                std::size_t* answer_bytes = nullptr);

// Symbol table path beside the ROM: its directory part + the CSV name.
// Returns 1 with the path in out (cap bytes); 0 with out empty when the
// whole path does not fit (a cut one would name another file).
int symbols_path_for_rom(const char* rom_path, char* out, std::size_t cap);
