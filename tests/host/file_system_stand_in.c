/* Preloaded into the runner by tests (LD_PRELOAD), or linked into a test
 * itself: the file system answers the way some do that the test machine's
 * may not, and every other call goes to the system itself.
 *
 * QVL_EPERM_NAME: opening a path whose last name is this fails with EPERM,
 * as it does for a file marked immutable or append-only (which needs the
 * superuser and a file system that keeps such marks to make for real).
 *
 * QVL_PLANT_LINK_NAME: creating a file whose last name is this, where no
 * file is yet, first plants a symbolic link there to a name of nothing
 * ("planted-target" in the same folder), as another program could between
 * the runner's look at the name and its open.
 *
 * QVL_STATED_LIMIT_DIR: this folder states a file-name limit of 1,530 bytes
 * (pathconf) and makes no hard links (link fails with EPERM), as FAT and
 * exFAT drives do on Linux; with QVL_STATED_LIMIT_LINKS set it makes them.
 * The names the folder really takes are left to the system: on the test
 * machine, 255 bytes at most.
 *
 * QVL_FOLDER_AT_SYNC: when a temporary file of the file this names (its
 * last name, "<name>.tmp", "<name>.<pid>.<n>.tmp") is synced, a folder is
 * made at the name in its place, as another program might make one while
 * the file is written.
 *
 * QVL_NO_REMOVE_DIR: this folder takes new files but lets none of its
 * names be renamed or removed (rename, unlink and remove fail with EPERM),
 * as a folder marked append-only does.
 *
 * QVL_FULL_NAME: the file of this last name takes no bytes handed to
 * fwrite (it fails with ENOSPC), as a full disk would, while every other
 * file takes them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* 1 when the last name of path is the value of the variable. */
static int last_name_is(const char* path, const char* variable) {
  const char* name = getenv(variable);
  if (!name || !*name || !path) return 0;
  const char* slash = strrchr(path, '/');
  return strcmp(slash ? slash + 1 : path, name) == 0;
}

static int eperm_name(const char* path) { return last_name_is(path, "QVL_EPERM_NAME"); }

/* Plants the link of QVL_PLANT_LINK_NAME at path (where a link is there
 * already, it stays); errno is kept. */
static void plant_link(const char* path, int flags) {
  if (!(flags & O_CREAT) || !last_name_is(path, "QVL_PLANT_LINK_NAME")) return;
  const int err = errno;
  const int planted = symlink("planted-target", path); /* relative: beside the link */
  (void)planted;
  errno = err;
}

/* 1 when folder and dir are one folder (by their real paths: the runner
 * spells it its own way). errno is kept. */
static int same_folder(const char* folder, const char* dir) {
  const int err = errno;
  char a[PATH_MAX], b[PATH_MAX];
  const int same = realpath(folder, a) && realpath(dir, b) && strcmp(a, b) == 0;
  errno = err;
  return same;
}

/* 1 when folder is the folder QVL_STATED_LIMIT_DIR names. */
static int stated_limit_folder(const char* folder) {
  const char* dir = getenv("QVL_STATED_LIMIT_DIR");
  if (!dir || !*dir || !folder) return 0;
  return same_folder(folder, dir);
}

/* The folder part of path, in out: "." when it has none. */
static void folder_of(const char* path, char* out, size_t cap) {
  const char* slash = strrchr(path, '/');
  if (!slash) {
    strcpy(out, ".");
    return;
  }
  size_t n = (size_t)(slash - path);
  if (n == 0) n = 1;
  if (n >= cap) n = cap - 1;
  memcpy(out, path, n);
  out[n] = '\0';
}

static void* real(const char* name) { return dlsym(RTLD_NEXT, name); }

static int open_mode_given(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// open and open64 alike: the named file fails with EPERM, anything else goes
// to the real call.
static int open_as(const char* real_name, const char* path, int flags, va_list ap) {
  const mode_t mode = open_mode_given(flags) ? va_arg(ap, mode_t) : 0;
  if (eperm_name(path)) {
    errno = EPERM;
    return -1;
  }
  plant_link(path, flags);
  int (*f)(const char*, int, ...) = (int (*)(const char*, int, ...))real(real_name);
  return f(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int fd = open_as("open", path, flags, ap);
  va_end(ap);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int fd = open_as("open64", path, flags, ap);
  va_end(ap);
  return fd;
}

long pathconf(const char* path, int name) {
  if (name == _PC_NAME_MAX && stated_limit_folder(path)) return 1530;
  long (*f)(const char*, int) = (long (*)(const char*, int))real("pathconf");
  return f(path, name);
}

int link(const char* from, const char* to) {
  char folder[PATH_MAX];
  folder_of(to, folder, sizeof folder);
  if (!getenv("QVL_STATED_LIMIT_LINKS") && stated_limit_folder(folder)) {
    errno = EPERM;
    return -1;
  }
  int (*f)(const char*, const char*) = (int (*)(const char*, const char*))real("link");
  return f(from, to);
}

/* 1 when path names a file in the folder QVL_NO_REMOVE_DIR names. */
static int no_remove(const char* path) {
  const char* dir = getenv("QVL_NO_REMOVE_DIR");
  if (!dir || !*dir || !path) return 0;
  char folder[PATH_MAX];
  folder_of(path, folder, sizeof folder);
  return same_folder(folder, dir);
}

int rename(const char* from, const char* to) {
  if (no_remove(from) || no_remove(to)) {
    errno = EPERM;
    return -1;
  }
  int (*f)(const char*, const char*) = (int (*)(const char*, const char*))real("rename");
  return f(from, to);
}

/* unlink and remove alike: refused in QVL_NO_REMOVE_DIR, else the real call. */
static int remove_as(const char* real_name, const char* path) {
  if (no_remove(path)) {
    errno = EPERM;
    return -1;
  }
  int (*f)(const char*) = (int (*)(const char*))real(real_name);
  return f(path);
}

int unlink(const char* path) { return remove_as("unlink", path); }

int remove(const char* path) { return remove_as("remove", path); }

/* A folder at the target's name once its temporary file is synced. */
static void folder_at_sync(int fd) {
  const char* name = getenv("QVL_FOLDER_AT_SYNC");
  if (!name || !*name) return;
  const int err = errno;
  char link_name[64], path[PATH_MAX];
  snprintf(link_name, sizeof link_name, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link_name, path, sizeof path - 1);
  if (n > 0) {
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    const char* last = slash ? slash + 1 : path;
    const size_t len = strlen(name), last_len = strlen(last);
    if (strncmp(last, name, len) == 0 && last[len] == '.' && last_len >= len + 4 &&
        strcmp(last + last_len - 4, ".tmp") == 0) {
      char target[PATH_MAX];
      snprintf(target, sizeof target, "%.*s%s", (int)(last - path), path, name);
      int (*del)(const char*) = (int (*)(const char*))real("unlink");
      del(target);
      mkdir(target, 0700);
    }
  }
  errno = err;
}

int fsync(int fd) {
  folder_at_sync(fd);
  int (*f)(int) = (int (*)(int))real("fsync");
  return f(fd);
}

/* fwrite into the file of QVL_FULL_NAME takes nothing; the system's own
 * fwrite otherwise. */
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(stream));
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    if (last_name_is(target, "QVL_FULL_NAME")) {
      errno = ENOSPC;
      return 0;
    }
  }
  size_t (*f)(const void*, size_t, size_t, FILE*) =
      (size_t (*)(const void*, size_t, size_t, FILE*))real("fwrite");
  return f(data, size, count, stream);
}
