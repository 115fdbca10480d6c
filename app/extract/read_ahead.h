// An archive's entries read ahead of their extraction, in their order, on a thread of their own:
// each entry's data is inflated and checked (minizip, zlib) while the files of the entries before
// it are made and written. What is read is only ever handed on in the archive's order, so an
// extraction that stops at an entry has touched nothing of the entries after it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <minizip/unzip.h>

#include "app/extract/path_rules.h"
#include "app/extract/zip_io.h"
#include "runtime/win32/handles.h"
#include "runtime/win32/threads.h"

namespace extract {

// A local extra field's length is a 16-bit field.
inline constexpr std::size_t kLocalExtraFieldMax = 0xFFFF;
// An entry's data is handed on in pieces of at most this many bytes, whatever its size.
inline constexpr std::size_t kPieceBytes = 64 * 1024;

// Room for what is read of the archive at one time: an entry's central-directory record, name
// and local extra field, and a piece of its data.
struct Slot {
  unz_file_info64 info;
  std::array<char, kPathLimit> name;
  std::array<uint8_t, kLocalExtraFieldMax> extra;
  std::size_t extraSize;
  std::array<uint8_t, kPieceBytes> data;
};

// The next piece of what the archive holds, in its order.
struct Piece {
  enum class Kind {
    kEntry,       // an entry's header and the first of its data
    kData,        // more of the current entry's data
    kNoMore,      // no entry after the last
    kUnreadable,  // the next entry cannot be read; nothing follows
  };
  // What comes after the data: more of it, nothing (the data is complete and its CRC-32 matched),
  // or nothing because the data is damaged or cut short.
  enum class After { kMore, kComplete, kFailed };

  Kind kind = Kind::kNoMore;
  After after = After::kComplete;
  const Slot* slot = nullptr;  // the header (kEntry) and `size` bytes of data
  std::size_t size = 0;
};

class ReadAhead {
 public:
  // Counts the entries that can be read in a row from the first, then reads `archive` from its
  // first entry on, on a thread of its own (or, when none can be started, right in Take).
  explicit ReadAhead(Archive archive);
  // Ends the reading and closes the archive.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  uint32_t Readable() const { return readable_; }
  // The next piece, waiting up to `ms` for it: false when it has not come by then. It stays
  // as it is until the next call. An entry without data to unpack (a folder, or one that cannot
  // be decrypted) comes with none, complete. Not called again after kNoMore, kUnreadable or data
  // that failed: nothing more comes.
  bool Take(Piece* piece, uint32_t ms);

 private:
  static constexpr std::size_t kSlots = 3;  // one read, one ready, one in the taker's hands

  static DWORD WINAPI Work(void* self);
  Piece ReadPiece(Slot* slot);
  void ReadData(Piece* piece, Slot* slot);

  Archive archive_;  // read by one thread at a time: the reading thread, or else Take's caller
  std::unique_ptr<Slot[]> slots_;
  uint32_t readable_ = 0;
  bool first_ = true;
  bool inData_ = false;
  uint64_t dataLeft_ = 0;  // of the current entry's recorded size, not read yet
  bool ended_ = false;     // the last piece is read

  rt::Monitor monitor_;
  Piece ready_;  // read and not taken yet, when `isReady_`
  bool isReady_ = false;
  bool stopping_ = false;
  rt::UniqueHandle thread_;
};

}  // namespace extract
