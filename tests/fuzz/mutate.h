// Deterministic mutations of ZIP files: the same seed files, run seed and case number give the
// same mutant. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// splitmix64: small, fast, and the same everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(Next() % n) : 0; }

 private:
  uint64_t state_;
};

enum class Mutation {
  kBitFlip,    // 1 to 8 bits anywhere
  kEdgeByte,   // a byte set to 00, FF, 7F, 80 or a path character
  kTruncate,   // cut at a record, field, name, extra or data boundary
  kField,      // a header field set to an edge value for its kind
  kName,       // a hostile token written into an entry name
  kSplice,     // a stretch overwritten with bytes of another seed
  kCut,        // a stretch removed
  kDuplicate,  // a stretch repeated
};
inline constexpr int kMutationCount = 8;
const char* MutationName(Mutation m);

struct Mutant {
  std::string bytes;
  std::string steps;  // what was done, e.g. "field:cd0.csize=0xffffffff+trunc@130"
  std::array<bool, kMutationCount> used{};
};

// Case `number` of a run: seed number % seeds.size(), then 1 to 3 mutations.
Mutant Mutate(const std::vector<std::string>& seeds, uint64_t runSeed, uint64_t number);

}  // namespace fuzz
