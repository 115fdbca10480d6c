#include "tests/fuzz/mutate.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "tests/fuzz/zip_map.h"

namespace fuzz {
namespace {

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(v));
  return text;
}

uint32_t Pick(Rng& rng, std::initializer_list<uint32_t> values) {
  return *(values.begin() + rng.Below(static_cast<uint32_t>(values.size())));
}

// An edge value for a field of this kind; the file's size is an edge for offsets and sizes.
uint32_t EdgeValue(Rng& rng, const Field& f, uint32_t old, uint32_t fileSize) {
  const uint32_t max = f.width == 2 ? 0xFFFF : 0xFFFFFFFF;
  const uint32_t half = f.width == 2 ? 0x8000 : 0x80000000;
  switch (f.kind) {
    case FieldKind::kMethod: return Pick(rng, {0, 8, 1, 6, 9, 12, 14, 93, 99, 0xFFFF});
    case FieldKind::kFlags:
      return Pick(rng, {old ^ 1, old ^ 8, old ^ 0x800, old ^ 0x40, 0, 0xFFFF, 9});
    case FieldKind::kExternalAttributes:
      return Pick(rng, {0, 0x10, 0x40000000, 0x01, 0x02, 0x04, 0x20, 0x27, 0xFFFFFFFF, 0x00800000,
                        0xA1FF0000, 0x41ED0010, 0x81240000, old ^ 0x10});
    case FieldKind::kNameLength:
    case FieldKind::kExtraLength:
    case FieldKind::kCommentLength:
      return Pick(rng, {0, 1, old - 1, old + 1, old + 4, 259, 260, 0x8000, 0xFFFF}) & max;
    case FieldKind::kExtraId: return Pick(rng, {0x5455, 0x0001, 0x000a, 0x7075, 0x5855, 0});
    case FieldKind::kExtraSize:
      return Pick(rng, {0, 1, 2, 3, 4, 5, 8, 9, 12, 13, 16, 24, 28, old + 1, old - 1, 0xFFFF}) &
             max;
    case FieldKind::kCount: return Pick(rng, {0, 1, old + 1, old - 1, 0xFFFF}) & max;
    case FieldKind::kDisk: return Pick(rng, {0, 1, 0xFFFF});
    case FieldKind::kOffset:
    case FieldKind::kSize:
      return Pick(rng, {0, old + 1, old - 1, fileSize, fileSize - 22, fileSize + 1, half - 1, half,
                        max}) &
             max;
    case FieldKind::kCompressedSize:
    case FieldKind::kUncompressedSize:
      return Pick(rng, {0, 1, old + 1, old - 1, old * 2, fileSize, 0x7FFFFFFF, 0x80000000,
                        0xFFFFFFFE, 0xFFFFFFFF});
    case FieldKind::kDosTime:
    case FieldKind::kDosDate:
      return Pick(rng, {0, 0xFFFF, old ^ (1u << rng.Below(16)), 0x21, 0xBF7D});
    default: return Pick(rng, {0, 1, max, max - 1, half - 1, half, old + 1, old - 1}) & max;
  }
}

constexpr std::string_view kNameTokens[] = {"..",
                                            "\\",
                                            "/",
                                            ":",
                                            ".",
                                            " ",
                                            "...",
                                            "\\..\\",
                                            "/../",
                                            ". ",
                                            "\xD5\x5C",
                                            "\x81",
                                            "CON",
                                            "nul.txt",
                                            "a.\\",
                                            "C:",
                                            std::string_view("\0", 1),
                                            "\xFF"};

// A stretch [at, at + size) of `bytes`, at most `limit` long; at least one byte.
void Stretch(Rng& rng, std::size_t length, std::size_t limit, std::size_t* at, std::size_t* size) {
  *at = rng.Below(static_cast<uint32_t>(length));
  *size = 1 + rng.Below(static_cast<uint32_t>(std::min(limit, length - *at)));
}

std::string ApplyOne(Rng& rng, Mutation m, const std::vector<std::string>& seeds, std::string& b) {
  if (b.empty() && m != Mutation::kSplice) return "empty";
  switch (m) {
    case Mutation::kBitFlip: {
      std::string step = "flip";
      for (uint32_t n = 1 + rng.Below(8); n > 0; --n) {
        const std::size_t at = rng.Below(static_cast<uint32_t>(b.size()));
        const int bit = static_cast<int>(rng.Below(8));
        b[at] = static_cast<char>(b[at] ^ (1 << bit));
        step += "@" + std::to_string(at) + "." + std::to_string(bit);
      }
      return step;
    }
    case Mutation::kEdgeByte: {
      const std::size_t at = rng.Below(static_cast<uint32_t>(b.size()));
      const char value =
          static_cast<char>(Pick(rng, {0x00, 0xFF, 0x7F, 0x80, '/', '\\', '.', ':', 0x81}));
      b[at] = value;
      return "byte@" + std::to_string(at) + "=" + Hex(static_cast<uint8_t>(value));
    }
    case Mutation::kTruncate: {
      const ZipMap map = MapZip(b);
      const std::size_t at =
          map.boundaries[rng.Below(static_cast<uint32_t>(map.boundaries.size()))];
      b.resize(at);
      return "trunc@" + std::to_string(at);
    }
    case Mutation::kField: {
      const ZipMap map = MapZip(b);
      if (map.fields.empty()) return "nofield";
      const Field& f = map.fields[rng.Below(static_cast<uint32_t>(map.fields.size()))];
      const uint32_t value = EdgeValue(rng, f, ReadField(b, f), static_cast<uint32_t>(b.size()));
      WriteField(b, f, value);
      return "field:" + f.label + "=" + Hex(value);
    }
    case Mutation::kName: {
      const ZipMap map = MapZip(b);
      if (map.names.empty()) return "noname";
      const Span& name = map.names[rng.Below(static_cast<uint32_t>(map.names.size()))];
      const uint32_t token = rng.Below(sizeof kNameTokens / sizeof kNameTokens[0]);
      const std::string text(kNameTokens[token]);
      if (name.size == 0) return "noname";
      const std::size_t at = name.offset + rng.Below(static_cast<uint32_t>(name.size));
      const std::size_t n = std::min(text.size(), name.offset + name.size - at);
      b.replace(at, n, text, 0, n);
      return "name@" + std::to_string(at) + "#" + std::to_string(token);
    }
    case Mutation::kSplice: {
      const std::string& other = seeds[rng.Below(static_cast<uint32_t>(seeds.size()))];
      if (other.empty()) return "nosplice";
      std::size_t from, size;
      Stretch(rng, other.size(), 256, &from, &size);
      const std::size_t at = b.empty() ? 0 : rng.Below(static_cast<uint32_t>(b.size()));
      b.replace(at, std::min(size, b.size() - at), other, from, size);
      return "splice@" + std::to_string(at) + "+" + std::to_string(size);
    }
    case Mutation::kCut: {
      std::size_t at, size;
      Stretch(rng, b.size(), 64, &at, &size);
      b.erase(at, size);
      return "cut@" + std::to_string(at) + "+" + std::to_string(size);
    }
    case Mutation::kDuplicate: {
      std::size_t at, size;
      Stretch(rng, b.size(), 128, &at, &size);
      b.insert(at, b.substr(at, size));
      return "dup@" + std::to_string(at) + "+" + std::to_string(size);
    }
  }
  return "?";
}

}  // namespace

uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

const char* MutationName(Mutation m) {
  static const char* const kNames[kMutationCount] = {
      "bitflip", "edgebyte", "truncate", "field", "name", "splice", "cut", "duplicate"};
  return kNames[static_cast<int>(m)];
}

Mutant Mutate(const std::vector<std::string>& seeds, uint64_t runSeed, uint64_t number) {
  Rng rng(runSeed * 0x100000001B3ull ^ number);
  Mutant mutant;
  const std::size_t seed = static_cast<std::size_t>(number % seeds.size());
  mutant.bytes = seeds[seed];
  mutant.steps = "s" + std::to_string(seed);
  for (uint32_t n = 1 + rng.Below(3); n > 0; --n) {
    const Mutation m = static_cast<Mutation>(rng.Below(kMutationCount));
    mutant.used[static_cast<int>(m)] = true;
    mutant.steps += "+" + ApplyOne(rng, m, seeds, mutant.bytes);
  }
  return mutant;
}

}  // namespace fuzz
