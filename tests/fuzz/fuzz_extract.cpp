// The fuzzing harness: mutated archives through the real extraction, each into a fresh folder,
// with the promise checked after every case: the result is 1, 0 or -1; nothing appears or
// changes on drive C outside the destination; the case ends within a time bound; the archive
// file can be deleted at once (it was closed); no output file stays open; the progress stays
// within 0..100 and never goes back; memory stays bounded.
//
//   fuzz_extract [--cases N] [--seconds S] [--seed X] [--failures DIR] [--seed-file F]...
//                [--seed-dir D]... [--corpus] [--case-timeout S] [--memory-mb M]
//                [--full-listing-every K] [--replay F...]
// Paths may be Unix paths (made Z:\ paths). --corpus adds ../shared/corpus/zip of the source
// folder (VELMORA_SOURCE_DIR) when it exists. --replay runs the given archives unmutated; a name
// ending in ".rN.zip" must also give result N. Otherwise every seed is first cut at each of its
// boundaries, then N mutated cases follow. Failing inputs are saved under --failures as
// KIND-LABEL.zip (LABEL says the case and its mutations). Exit code 0 when no case failed.
#include <windows.h>
#include <psapi.h>

#include <psapi.h>

#include <psapi.h>  // needs windows.h first

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/extract/extract.h"
#include "runtime/win32/handles.h"
#include "tests/fuzz/mutate.h"
#include "tests/fuzz/seeds.h"
#include "tests/fuzz/zip_map.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"

namespace {

constexpr char kArchive[] = "C:\\velmora-fuzz.zip";
constexpr char kWorkFolder[] = "C:\\fuzz\\";  // each case's destination is a fresh folder in it
constexpr DWORD kSampleMs = 2;

struct Options {
  uint64_t cases = 300;
  uint64_t seconds = 0;  // 0: no time limit
  uint64_t seed = 1;
  std::string failures;
  std::vector<std::string> seedFiles;
  std::vector<std::string> seedDirs;
  bool corpus = false;
  DWORD caseTimeoutMs = 60000;
  SIZE_T memoryLimit = 256u << 20;
  uint64_t fullListingEvery = 500;
  std::vector<std::string> replay;
};

// The files directly in `folder`, full paths, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  for (const support::FolderEntry& e : support::FolderEntries(folder)) {
    if (!e.IsFolder()) files.push_back(folder + "\\" + e.name);
  }
  return files;
}

bool SamePath(const std::string& a, const std::string& b) {
  return lstrcmpiW(support::Wide(a).c_str(), support::Wide(b).c_str()) == 0;
}

// What drive C holds outside the harness's destination: path, attributes, size and write time
// of everything. Wine's own folders are walked only on a full listing (they are large); a
// quick one sees their first level.
using Listing = std::set<std::string>;

const char* const kWineFolders[] = {"C:\\windows\\", "C:\\users\\", "C:\\Program Files\\",
                                    "C:\\Program Files (x86)\\", "C:\\ProgramData\\"};

bool IsWineFolder(const std::string& folder) {
  for (const char* w : kWineFolders) {
    if (SamePath(folder, w)) return true;
  }
  return false;
}

// The destination of the case in progress, left out of the listings.
std::string g_destination;

void List(const std::string& folder, bool full, bool deep, Listing* out) {
  for (const support::FolderEntry& e : support::FolderEntries(folder)) {
    const WIN32_FIND_DATAW& fd = e.data;
    const std::string path = folder + e.name;
    if (SamePath(path + "\\", g_destination)) continue;
    const bool folderEntry = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    char line[96];
    // A folder's write time changes when its content does: the content is listed instead.
    std::snprintf(line, sizeof line, "|%lx|%lu|%lx%08lx", fd.dwFileAttributes,
                  folderEntry ? 0ul : fd.nFileSizeLow,
                  folderEntry ? 0ul : fd.ftLastWriteTime.dwHighDateTime,
                  folderEntry ? 0ul : fd.ftLastWriteTime.dwLowDateTime);
    out->insert(path + line);
    if (folderEntry && deep && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      const std::string sub = path + "\\";
      List(sub, full, full || !IsWineFolder(sub), out);
    }
  }
}

Listing ListDriveC(bool full) {
  Listing listing;
  List("C:\\", full, true, &listing);
  listing.erase(std::string(kArchive));  // compared apart: it must be deletable
  Listing out;
  for (const std::string& line : listing) {
    if (line.compare(0, sizeof kArchive - 1, kArchive) != 0) out.insert(line);
  }
  return out;
}

std::string Difference(const Listing& before, const Listing& after) {
  std::string text;
  for (const std::string& line : after) {
    if (!before.count(line)) text += "  + " + line + "\n";
  }
  for (const std::string& line : before) {
    if (!after.count(line)) text += "  - " + line + "\n";
  }
  return text;
}

// The progress events of one case: each percentage within 0..100, none smaller than the one
// before.
class ProgressCheck : public extract::ProgressListener {
 public:
  bool OnProgress(int32_t percent) override {
    if (percent < 0 || percent > 100 || percent < last_) sound_ = false;
    last_ = percent;
    return true;
  }
  bool Sound() const { return sound_; }

 private:
  int32_t last_ = 0;
  bool sound_ = true;
};

struct Work {
  ProgressCheck progress;
  int32_t result = 0;
};

DWORD WINAPI RunExtraction(void* param) {
  Work* work = static_cast<Work*>(param);
  work->result = extract::ExtractArchive(kArchive, g_destination.c_str(), &work->progress);
  return 0;
}

// Files under `folder` that some handle still holds: the extraction opens its output files
// shared with nobody, so a file it left open refuses any other opening. (Wine's
// GetProcessHandleCount always gives 0.)
uint64_t FilesInUse(const std::string& folder) {
  uint64_t n = 0;
  for (const support::FolderEntry& e : support::FolderEntries(folder)) {
    if (e.data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    const std::string path = folder + e.name;
    if (e.IsFolder()) {
      n += FilesInUse(path + "\\");
    } else if (!support::HoldOpen(path, 0) && GetLastError() == ERROR_SHARING_VIOLATION) {
      ++n;
    }
  }
  return n;
}

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc;
}

// The case in progress, for the crash report.
struct Current {
  std::string failures;
  std::string label;
  const std::string* bytes = nullptr;
} g_current;

std::string SafeName(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 120)) {
    out += (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
            c == '@' || c == '=')
               ? c
               : '_';
  }
  return out;
}

void SaveFailure(const std::string& kind, const std::string& label, const std::string& bytes) {
  if (g_current.failures.empty()) return;
  support::CreateFolder(g_current.failures);
  const std::string path = g_current.failures + "\\" + kind + "-" + SafeName(label) + ".zip";
  support::WriteWholeFile(path, bytes);
  std::printf("  saved %s\n", path.c_str());
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  char kind[32];
  std::snprintf(kind, sizeof kind, "crash-%08lx", info->ExceptionRecord->ExceptionCode);
  std::printf("FAIL %s %s\n", kind, g_current.label.c_str());
  if (g_current.bytes) SaveFailure(kind, g_current.label, *g_current.bytes);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

class Harness {
 public:
  explicit Harness(const Options& o) : o_(o) { g_current.failures = o.failures; }

  bool Prepare() {
    support::RemoveTree(kWorkFolder);
    support::RemoveFile(kArchive);
    if (!support::CreateFolder(kWorkFolder)) {
      std::printf("cannot create %s\n", kWorkFolder);
      return false;
    }
    quick_ = ListDriveC(false);
    full_ = ListDriveC(true);
    return true;
  }

  // One case; false when it broke the promise (already reported and saved). `twice`: a second
  // extraction into the same destination, over what the first one left there.
  bool RunCase(const std::string& label, const std::string& bytes, int expected, bool fullListing,
               bool twice) {
    g_current.label = label;
    g_current.bytes = &bytes;
    ++cases_;
    if (!support::WriteWholeFile(kArchive, bytes)) {
      std::printf("cannot write %s\n", kArchive);
      std::exit(2);
    }
    g_destination = kWorkFolder + std::to_string(destinations_++) + "\\";
    bool sound = true;
    for (int run = twice ? 2 : 1; run > 0; --run) sound = Extract(label, bytes, expected) && sound;
    const Listing quick = ListDriveC(false);
    if (!support::RemoveFile(kArchive)) {
      sound = Fail("locked", label, bytes,
                   "archive not deletable, error " + std::to_string(GetLastError()));
    }
    if (quick != quick_) {
      sound = Fail("outside", label, bytes,
                   "drive C changed outside the destination:\n" + Difference(quick_, quick));
      quick_ = quick;
    }
    // Wine maps some names it creates to others when asked for them (a folder made as "a..\" is
    // "a." on the Unix side, and "a." is read as "a"): such a destination stays, out of the
    // listings from now on.
    if (support::Exists(g_destination) && !support::RemoveTree(g_destination)) {
      ++unremovable_;
      g_destination.clear();
      quick_ = ListDriveC(false);
      full_ = ListDriveC(true);
    }
    if (fullListing) sound = CheckFullListing(label, bytes) && sound;
    g_current.bytes = nullptr;
    return sound;
  }

  // One extraction of the archive into the case's destination, and what can be checked at once.
  bool Extract(const std::string& label, const std::string& bytes, int expected) {
    Work work;
    const rt::UniqueHandle thread(CreateThread(nullptr, 0, RunExtraction, &work, 0, nullptr));
    // The private memory in use, sampled while the extraction runs (under Wine the peak counter
    // of GetProcessMemoryInfo is no peak: PeakPagefileUsage equals PagefileUsage).
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(thread.get(), kSampleMs) == WAIT_TIMEOUT) {
      peakPrivate_ = std::max(peakPrivate_, Memory().PagefileUsage);
      if (GetTickCount() - start > o_.caseTimeoutMs) {
        Fail("hang", label, bytes, "no end within the time bound");
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
      }
    }
    ++extractions_;
    ++results_[work.result];
    bool sound = true;
    if (work.result != 1 && work.result != 0 && work.result != -1) {
      sound = Fail("result", label, bytes, "result " + std::to_string(work.result));
    } else if (expected != kAnyResult && work.result != expected) {
      sound =
          Fail("expected", label, bytes,
               "result " + std::to_string(work.result) + ", expected " + std::to_string(expected));
    }
    if (!work.progress.Sound()) sound = Fail("progress", label, bytes, "percentages out of order");
    if (const uint64_t open = FilesInUse(g_destination)) {
      sound = Fail("open", label, bytes, std::to_string(open) + " output files still open");
    }
    const PROCESS_MEMORY_COUNTERS m = Memory();
    peakWorkingSet_ = std::max(peakWorkingSet_, m.PeakWorkingSetSize);
    peakPrivate_ = std::max(peakPrivate_, m.PagefileUsage);
    if ((m.PeakWorkingSetSize > o_.memoryLimit || peakPrivate_ > o_.memoryLimit) &&
        !memoryReported_) {
      memoryReported_ = true;
      sound = Fail("memory", label, bytes,
                   "peak working set " + std::to_string(m.PeakWorkingSetSize >> 20) +
                       " MB, private " + std::to_string(peakPrivate_ >> 20) + " MB");
    }
    return sound;
  }

  // Wine's own folders too: a change there happened in this case or one since the last full
  // listing (a rerun with --full-listing-every 1 finds which).
  bool CheckFullListing(const std::string& label, const std::string& bytes) {
    const Listing full = ListDriveC(true);
    if (full == full_) return true;
    Fail("outside-deep", label, bytes,
         "drive C changed, seen on a full listing:\n" + Difference(full_, full));
    full_ = full;
    return false;
  }

  void Summary(DWORD elapsedMs) const {
    std::printf(
        "cases %llu in %.1f s: result 1: %llu, 0: %llu, -1: %llu, other: %llu (%llu extractions)\n",
        static_cast<unsigned long long>(cases_), elapsedMs / 1000.0, Count(1), Count(0), Count(-1),
        static_cast<unsigned long long>(extractions_ - Count(1) - Count(0) - Count(-1)),
        static_cast<unsigned long long>(extractions_));
    std::printf("failures %llu", static_cast<unsigned long long>(failures_));
    for (const auto& [kind, n] : failureKinds_)
      std::printf(", %s: %llu", kind.c_str(), static_cast<unsigned long long>(n));
    std::printf("\npeak working set %.1f MB, peak private usage %.1f MB\n",
                peakWorkingSet_ / 1048576.0, peakPrivate_ / 1048576.0);
    std::printf("destinations Wine could not remove: %llu\n",
                static_cast<unsigned long long>(unremovable_));
  }

  uint64_t Failures() const { return failures_; }
  static constexpr int kAnyResult = 2;

 private:
  unsigned long long Count(int result) const {
    const auto it = results_.find(result);
    return it == results_.end() ? 0 : it->second;
  }

  bool Fail(const std::string& kind, const std::string& label, const std::string& bytes,
            const std::string& why) {
    ++failures_;
    ++failureKinds_[kind];
    std::printf("FAIL %s %s: %s\n", kind.c_str(), label.c_str(), why.c_str());
    SaveFailure(kind, label, bytes);
    return false;
  }

  const Options& o_;
  Listing quick_, full_;
  uint64_t cases_ = 0, extractions_ = 0, failures_ = 0, destinations_ = 0, unremovable_ = 0;
  std::map<int32_t, uint64_t> results_;
  std::map<std::string, uint64_t> failureKinds_;
  SIZE_T peakWorkingSet_ = 0, peakPrivate_ = 0;
  bool memoryReported_ = false;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--corpus") {
      o->corpus = true;
    } else if (a == "--replay") {
      while (i + 1 < argc) o->replay.push_back(support::WindowsPath(argv[++i]));
    } else if (!hasValue) {
      return false;
    } else if (a == "--cases") {
      o->cases = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--seconds") {
      o->seconds = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--seed") {
      o->seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--failures") {
      o->failures = support::WindowsPath(argv[++i]);
    } else if (a == "--seed-file") {
      o->seedFiles.push_back(support::WindowsPath(argv[++i]));
    } else if (a == "--seed-dir") {
      o->seedDirs.push_back(support::WindowsPath(argv[++i]));
    } else if (a == "--case-timeout") {
      o->caseTimeoutMs = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10) * 1000);
    } else if (a == "--memory-mb") {
      o->memoryLimit = static_cast<SIZE_T>(std::strtoul(argv[++i], nullptr, 10)) << 20;
    } else if (a == "--full-listing-every") {
      o->fullListingEvery = std::strtoull(argv[++i], nullptr, 10);
    } else {
      return false;
    }
  }
  return true;
}

// ".rN.zip" at the end of a fixture's name: the result it must give.
int ExpectedResult(const std::string& path) {
  const std::size_t n = path.size();
  if (n < 8 || path.compare(n - 4, 4, ".zip") != 0) return Harness::kAnyResult;
  if (path.compare(n - 7, 3, ".r0") == 0) return 0;
  if (path.compare(n - 7, 3, ".r1") == 0) return 1;
  if (n >= 9 && path.compare(n - 8, 4, ".r-1") == 0) return -1;
  return Harness::kAnyResult;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::printf("usage: fuzz_extract [--cases N] [--seconds S] [--seed X] [--failures DIR] ...\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  SetUnhandledExceptionFilter(OnCrash);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  Harness harness(o);
  if (!harness.Prepare()) return 2;
  const DWORD start = GetTickCount();

  if (!o.replay.empty()) {
    for (const std::string& path : o.replay) {
      const std::optional<std::string> bytes = support::ReadWholeFile(path);
      if (!bytes) {
        std::printf("cannot read %s\n", path.c_str());
        return 2;
      }
      const std::size_t slash = path.find_last_of('\\');
      harness.RunCase(path.substr(slash + 1), *bytes, ExpectedResult(path), true, false);
    }
    harness.Summary(GetTickCount() - start);
    return harness.Failures() ? 1 : 0;
  }

  std::vector<std::string> seeds = fuzz::BuiltSeeds();
  std::vector<std::string> dirs = o.seedDirs;
  if (o.corpus) {
    const std::string corpus = support::SourcePath("../shared/corpus/zip");
    if (!corpus.empty()) dirs.push_back(corpus);
  }
  std::vector<std::string> files = o.seedFiles;
  for (const std::string& dir : dirs) {
    for (const std::string& f : FilesIn(dir)) files.push_back(f);
  }
  for (const std::string& f : files) {
    const std::optional<std::string> bytes = support::ReadWholeFile(f);
    if (bytes && bytes->size() < (4u << 20)) seeds.push_back(*bytes);
  }
  std::printf("seeds %zu (%zu from files), run seed %llu\n", seeds.size(),
              seeds.size() - fuzz::BuiltSeeds().size(), static_cast<unsigned long long>(o.seed));

  // Every seed cut at each of its record, field, name, extra and data boundaries, once.
  uint64_t cuts = 0;
  for (std::size_t s = 0; s < seeds.size(); ++s) {
    for (const std::size_t at : fuzz::MapZip(seeds[s]).boundaries) {
      harness.RunCase("cut-s" + std::to_string(s) + "@" + std::to_string(at),
                      seeds[s].substr(0, at), Harness::kAnyResult, false, false);
      ++cuts;
    }
  }
  std::printf("truncation sweep: %llu cases\n", static_cast<unsigned long long>(cuts));

  std::array<uint64_t, fuzz::kMutationCount> used{};
  uint64_t n = 0;
  for (; n < o.cases; ++n) {
    if (o.seconds && GetTickCount() - start >= o.seconds * 1000) break;
    const fuzz::Mutant m = fuzz::Mutate(seeds, o.seed, n);
    for (int k = 0; k < fuzz::kMutationCount; ++k) used[k] += m.used[k];
    const bool full = o.fullListingEvery && (n + 1) % o.fullListingEvery == 0;
    const bool twice = (fuzz::Rng(n).Next() & 1) != 0;
    harness.RunCase("case" + std::to_string(n) + "-" + m.steps, m.bytes, Harness::kAnyResult, full,
                    twice);
    if ((n + 1) % 1000 == 0)
      std::printf("... %llu cases\n", static_cast<unsigned long long>(n + 1));
  }
  // The last stretch of cases gets its full listing too.
  if (o.fullListingEvery && n % o.fullListingEvery != 0) {
    harness.CheckFullListing("case" + std::to_string(n - 1) + "-last",
                             fuzz::Mutate(seeds, o.seed, n - 1).bytes);
  }
  harness.Summary(GetTickCount() - start);
  std::printf("mutations used:");
  for (int k = 0; k < fuzz::kMutationCount; ++k) {
    std::printf(" %s %llu", fuzz::MutationName(static_cast<fuzz::Mutation>(k)),
                static_cast<unsigned long long>(used[k]));
  }
  std::printf("\n");
  return harness.Failures() ? 1 : 0;
}
