// Deterministic mutations of saved blocks for the loader robustness tests:
// bit flips, bytes set to boundary values, truncation, extension and edits
// of fields at known offsets. Every choice comes from a seeded generator, so
// a failing iteration repeats exactly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mutation {

// A field of the format: offset, width in bytes (1, 2, 4 or 8).
struct Field {
  size_t offset;
  int width;
};

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  uint64_t below(uint64_t n) { return n ? rng_() % n : 0; }

  // A boundary value for a field of the given width.
  uint64_t boundary(int width) {
    const uint64_t top = width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
    switch (below(8)) {
      case 0: return 0;
      case 1: return 1;
      case 2: return top;
      case 3: return top >> 1;
      case 4: return (top >> 1) + 1;
      case 5: return top - 1;
      case 6: return below(256);
      default: return rng_() & top;
    }
  }

  static void put(std::vector<uint8_t>& b, size_t offset, int width, uint64_t v) {
    for (int i = 0; i < width && offset + size_t(i) < b.size(); ++i)
      b[offset + size_t(i)] = uint8_t(v >> (8 * i));
  }

  // One to three mutations of the given block. fields may be empty.
  std::vector<uint8_t> mutate(const std::vector<uint8_t>& good, const std::vector<Field>& fields,
                              std::string* what = nullptr) {
    std::vector<uint8_t> b = good;
    const int rounds = 1 + int(below(3));
    for (int r = 0; r < rounds; ++r) {
      const uint64_t kind = below(fields.empty() ? 5 : 8);
      note(what, "k", kind);
      if (b.empty() && kind < 2) continue;
      switch (kind) {
        case 0: {  // flip one to four bits
          const int n = 1 + int(below(4));
          for (int i = 0; i < n; ++i) b[below(b.size())] ^= uint8_t(1u << below(8));
          break;
        }
        case 1: {  // a byte to a boundary value
          static const uint8_t kValues[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
          b[below(b.size())] = kValues[below(5)];
          break;
        }
        case 2:  // truncate
          b.resize(below(b.size() + 1));
          break;
        case 3: {  // extend
          const size_t n = 1 + below(below(2) ? 8 : 64);
          for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(rng_()));
          break;
        }
        case 4: {  // a short run of random bytes
          if (b.empty()) break;
          const size_t at = below(b.size());
          const size_t n = 1 + below(8);
          for (size_t i = at; i < b.size() && i < at + n; ++i) b[i] = uint8_t(rng_());
          break;
        }
        default: {  // a field of the format to a boundary value
          const Field& f = fields[below(fields.size())];
          note(what, "@", f.offset);
          put(b, f.offset, f.width, boundary(f.width));
          break;
        }
      }
    }
    return b;
  }

 private:
  static void note(std::string* what, const char* tag, uint64_t v) {
    if (!what) return;
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu ", tag, static_cast<unsigned long long>(v));
    what->append(text);
  }

  std::mt19937_64 rng_;
};

// How a test drives one loader: load gives 1 (accepted) or 0 (refused), save
// gives the component's state in the format load reads, run exercises the
// live component for a while, and state (when given) is a fuller picture of
// the component than save for the "refused changes nothing" check.
struct Loader {
  std::function<int(const std::vector<uint8_t>&)> load;
  std::function<std::vector<uint8_t>()> save;
  std::function<void()> run;
  std::function<std::vector<uint8_t>()> state;
};

struct Tally {
  int accepted = 0;
  int refused = 0;
};

// Loads `live` (which must be accepted), then offers a mutation of `good`.
// A refusal must leave the saved state byte-identical; an acceptance must
// leave a state that saves, reloads to the same bytes and runs.
inline Tally drive(Mutator& m, const std::vector<uint8_t>& good, const std::vector<uint8_t>& live,
                   const std::vector<Field>& fields, int iterations, const Loader& l) {
  Tally t;
  for (int i = 0; i < iterations; ++i) {
    std::string what;
    const std::vector<uint8_t> input = m.mutate(good, fields, &what);
    if (l.load(live) != 1) {
      ADD_FAILURE() << "the live state was refused at iteration " << i;
      return t;
    }
    const auto& snapshot = l.state ? l.state : l.save;
    const std::vector<uint8_t> before = snapshot();
    if (l.load(input) == 0) {
      ++t.refused;
      if (snapshot() != before) {
        ADD_FAILURE() << "refused input changed the state at iteration " << i << " (" << what
                      << ", size " << input.size() << ")";
        return t;
      }
      continue;
    }
    ++t.accepted;
    const std::vector<uint8_t> first = l.save();
    if (l.load(first) != 1) {
      ADD_FAILURE() << "its own save was refused after accepting iteration " << i << " (" << what
                    << ")";
      return t;
    }
    if (l.save() != first) {
      ADD_FAILURE() << "save, load, save differs after accepting iteration " << i << " (" << what
                    << ")";
      return t;
    }
    if (l.run) l.run();
  }
  std::printf("[mutation] %d accepted, %d refused\n", t.accepted, t.refused);
  return t;
}

// A read stream over the bytes (an empty one reads nothing); caller closes.
inline std::FILE* stream_of(const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Everything a writer puts into a stream.
inline std::vector<uint8_t> stream_bytes(const std::function<void(std::FILE*)>& write) {
  std::FILE* f = std::tmpfile();
  std::vector<uint8_t> out;
  if (!f) return out;
  write(f);
  std::fflush(f);
  long n = std::ftell(f);
  std::rewind(f);
  out.resize(size_t(n > 0 ? n : 0));
  if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  std::fclose(f);
  return out;
}

}  // namespace mutation
