// The one way the program creates or replaces an output file (saves,
// screenshots, dumps, captures, logs, battery RAM, evidence).
//
// An output may only take the place of nothing or of a regular file of its
// own: a name that holds a directory, a device, a FIFO, a socket or a
// symbolic link is refused, and so is the ROM image under any name or hard
// link. A replaced file is written to a temporary name that is created new
// (exclusively, never through an existing name or link) beside it and then
// renamed over it; a file written in place (a log, a capture) is opened
// without following a link, without blocking, and kept only when it is a
// regular file.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdio>

// The name of a file type from its st_mode ("directory", "FIFO", ...).
const char* file_kind_name(unsigned mode);

// Registers the image that no output may touch (the ROM); nullptr forgets
// it. Returns 0 when the file cannot be looked at.
int output_protect_file(const char* path);
// 1 when path names the registered image (same device and inode, through
// links and other spellings); a file that does not exist is never it.
int output_is_protected(const char* path);

// 1 when path may be written: nothing is there, or a regular file that is
// not the registered image. Otherwise prints one line,
// "[tag] refusing to write <path>: <why>", and returns 0.
int output_check(const char* tag, const char* path);
// The same test without a line: nullptr when path may be written, else the
// reason ("it is a FIFO, not a regular file", "it is the ROM image", ...).
const char* output_refusal(const char* path);

// 1 when the last part of path is a name its folder takes (no longer than
// the folder's file-name limit), else 0.
int output_name_fits(const char* path);
// The bytes of path that name its folder, its last '/' included (0: the
// current folder). Only '/' separates: any other byte belongs to a name.
std::size_t output_folder_length(const char* path);
// A name of the program's own in path's folder for a file that stands
// beside path where a name made from path's would be too long: the folder
// part of path, then "quarvel.", then suffix ("srm.bak", "<pid>.<n>.tmp").
// Written to out (cap bytes); returns snprintf's count.
int output_short_name(char* out, std::size_t cap, const char* path, const char* suffix);

// Tries a name in its long form and, where the folder answers that it is
// too long (ENAMETOOLONG), once more in its short form; once *short_name is
// set every later try of the caller's is short. try_name(short_form) makes
// the name and tries it, giving 0 or the errno of its failure; returns what
// the last try gave.
template <class TryName>
int output_long_then_short(bool* short_name, TryName try_name) {
  int err = try_name(*short_name);
  if (err == ENAMETOOLONG && !*short_name) {
    *short_name = true;
    err = try_name(true);
  }
  return err;
}

// How many temporary names beside a target output_temp_create tries:
// "<path>.tmp", then "<path>.<pid>.<n>.tmp" for n from 1.
constexpr int kOutputTempTries = 16;

// Creates a new temporary file beside path for byte writing: "<path>.tmp",
// or "<path>.<pid>.<n>.tmp" when that name is taken. Where such a name is
// longer than the folder takes (a name of 252 bytes or more), by the
// folder's stated limit or by the system's answer (some file systems state
// more than they take), the file takes a short name of its own in the same
// folder, "quarvel.<pid>.<n>.tmp", so that every name the folder takes can
// be replaced. A path whose own name is longer than the folder states it
// takes is refused at once (ENAMETOOLONG): nothing would be written for a
// rename that cannot happen. Never opens an existing file or follows a
// link. The name goes to tmp (cap bytes). Returns the stream, or nullptr
// (errno set) with nothing created; EEXIST means that every name tried was
// taken (see output_temp_why).
std::FILE* output_temp_create(const char* path, char* tmp, std::size_t cap);
// The reason for a line when output_temp_create failed with err: the
// system's text, or for EEXIST that no temporary name beside the target
// was free (the target itself is not what failed).
const char* output_temp_why(int err);
// Removes the temporary file tmp that a failed write leaves behind (nothing
// when tmp is empty or the file is gone). Returns 0 when it is gone; else
// the errno of the removal, with what a failure line adds to say so in left
// (cap bytes): "; its temporary file <tmp> could not be removed (<why>)".
int output_temp_remove(const char* tmp, char* left, std::size_t cap);
// The line for a temporary file that could not be removed (err) where the
// failure has had its line already (a refusal at the rename):
// "[tag] cannot remove the temporary file <tmp>: <why>".
void output_temp_left_say(const char* tag, const char* tmp, int err);
// Test hook: while set, output_temp_create opens this existing file (such
// as /dev/full) for writing in place of a new temporary file, still naming
// the temporary file in tmp; nullptr ends it.
void output_temp_redirect_for_test(const char* path);
// Checks path again and renames tmp over it, then syncs the directory.
// Returns 1 on success; 0 (errno set) or -1 (refused, its line printed)
// leave tmp in place for the caller to remove.
int output_replace(const char* tag, const char* tmp, const char* path);

// Opens path for writing in place (a log or capture that grows while the
// program runs): refused like output_check, never through a link, never
// waiting on a FIFO, and kept only when what was opened is a regular file.
// append keeps what the file holds; otherwise it is emptied. Returns the
// stream, or nullptr after one line under tag that says why: a refusal,
// "[tag] refusing to write <path>: <why>", or the system's answer (EPERM
// too: an immutable file is the system's answer, not a refusal),
// "[tag] <failed>: <reason>; <off>", where the "%s" in failed stands for
// the path ("failed to open %s", "cannot open '%s' for writing"; without
// one the path follows it) and "; <off>" is left out when off is null.
// failed null: the caller has already said that this output keeps failing,
// and only a refusal is said again. errno is kept for the caller.
std::FILE* output_stream_open(const char* tag, const char* path, bool append, const char* failed,
                              const char* off);

// Brings what a stream opened by output_stream_open holds to its file: 1
// when everything written to it so far reached the file, else 0 after one
// line, "[tag] failed to write <path>: <reason>" (the system's, or that an
// earlier write failed). errno is kept.
int output_stream_flush(const char* tag, const char* path, std::FILE* stream);
// output_stream_flush, then closes the stream; 1 when the file holds
// everything written to it, else 0 after that one line (a close that fails
// says so the same way).
int output_stream_close(const char* tag, const char* path, std::FILE* stream);

// output_stream_open for a log or dump that a run may go without, emptied
// first: one that cannot be opened says why in one line, "[tag] cannot open
// <path>: <why>; <off>" ("... <why>" when off is null), or in the refusal's
// own, and the run goes on without it.
std::FILE* output_log_open(const char* tag, const char* path, const char* off);
// Opens path for reading the way every input file is opened: by its type,
// without blocking (a FIFO cannot hold the program) and regular files only.
// Returns the stream; nullptr with a short reason in why (why_cap bytes):
// the system's error text (errno kept), or "it is a FIFO, not a regular
// file" and the like (errno EINVAL).
// size_out, when given, receives the file's size.
std::FILE* input_file_open(const char* path, char* why, std::size_t why_cap,
                           long long* size_out = nullptr);
