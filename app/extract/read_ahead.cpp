#include "app/extract/read_ahead.h"

#include <algorithm>
#include <utility>

#include "app/extract/entry_rules.h"

namespace extract {
namespace {

// Inflating needs little stack: zlib keeps its state on the heap.
constexpr std::size_t kReadingStackBytes = 256 << 10;

enum class EntryState { kRead, kNoMore, kUnreadable };

// Moves to the first (`first`) or next entry of `zip`, reads its record, checks its method,
// opens its data (minizip compares the local header with the record) and reads its local extra
// field, all into `slot`. The entry's data stays open after kRead.
EntryState ReadEntry(unzFile zip, bool first, Slot* slot) {
  if (first) {
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return EntryState::kUnreadable;
    if (global.number_entry == 0) return EntryState::kNoMore;
  }
  const int moved = first ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
  if (moved == UNZ_END_OF_LIST_OF_FILE) return EntryState::kNoMore;
  if (moved != UNZ_OK) return EntryState::kUnreadable;
  unz_file_info64& info = slot->info;
  if (unzGetCurrentFileInfo64(zip, &info, slot->name.data(), slot->name.size(), nullptr, 0, nullptr,
                              0) != UNZ_OK) {
    return EntryState::kUnreadable;
  }
  // minizip would hand out the raw data of other methods.
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
    return EntryState::kUnreadable;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) return EntryState::kUnreadable;
  const int extraSize = unzGetLocalExtrafield(zip, slot->extra.data(), slot->extra.size());
  if (extraSize < 0) {
    unzCloseCurrentFile(zip);
    return EntryState::kUnreadable;
  }
  slot->extraSize = static_cast<std::size_t>(extraSize);
  return EntryState::kRead;
}

}  // namespace

ReadAhead::ReadAhead(Archive archive)
    : archive_(std::move(archive)), slots_(std::make_unique<Slot[]>(kSlots)) {
  for (bool first = true; ReadEntry(archive_.get(), first, &slots_[0]) == EntryState::kRead;
       first = false) {
    unzCloseCurrentFile(archive_.get());
    ++readable_;
  }
  thread_ = rt::StartThread(Work, this, kReadingStackBytes);
}

ReadAhead::~ReadAhead() {
  {
    rt::Monitor::Held held(monitor_);
    stopping_ = true;
    held.Announce();
  }
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

bool ReadAhead::Take(Piece* piece, uint32_t ms) {
  if (!thread_) {
    *piece = ReadPiece(&slots_[0]);
    return true;
  }
  rt::Monitor::Held held(monitor_);
  if (!held.WaitFor([&] { return isReady_; }, ms)) return false;
  *piece = ready_;
  isReady_ = false;
  held.Announce();
  return true;
}

// The pieces go round the slots in turn and are taken in the same order, so the slot after the
// one made ready is neither that one nor the one in the taker's hands.
DWORD WINAPI ReadAhead::Work(void* context) {
  ReadAhead* self = static_cast<ReadAhead*>(context);
  for (std::size_t reading = 0; !self->ended_;) {
    const Piece piece = self->ReadPiece(&self->slots_[reading]);
    rt::Monitor::Held held(self->monitor_);
    held.WaitFor([&] { return self->stopping_ || !self->isReady_; }, INFINITE);
    if (self->stopping_) break;
    self->ready_ = piece;
    self->isReady_ = true;
    reading = (reading + 1) % kSlots;
    held.Announce();
  }
  return 0;
}

Piece ReadAhead::ReadPiece(Slot* slot) {
  Piece piece;
  piece.slot = slot;
  if (inData_) {
    piece.kind = Piece::Kind::kData;
    ReadData(&piece, slot);
    return piece;
  }
  const EntryState state = ReadEntry(archive_.get(), first_, slot);
  first_ = false;
  if (state != EntryState::kRead) {
    piece.kind = state == EntryState::kNoMore ? Piece::Kind::kNoMore : Piece::Kind::kUnreadable;
    ended_ = true;
    return piece;
  }
  piece.kind = Piece::Kind::kEntry;
  if (IsFolderEntry(slot->info.external_fa) || (slot->info.flag & kFlagEncrypted)) return piece;
  inData_ = true;
  dataLeft_ = slot->info.uncompressed_size;
  ReadData(&piece, slot);
  return piece;
}

// Up to a piece more of the open entry's data (never past its recorded size: minizip stops
// there), and what comes after it.
void ReadAhead::ReadData(Piece* piece, Slot* slot) {
  unzFile zip = archive_.get();
  const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(dataLeft_, kPieceBytes));
  int got = 1;
  while (piece->size < want && got > 0) {
    got = unzReadCurrentFile(zip, slot->data.data() + piece->size,
                             static_cast<unsigned>(want - piece->size));
    if (got > 0) piece->size += static_cast<std::size_t>(got);
  }
  dataLeft_ -= piece->size;
  if (got < 0) {
    piece->after = Piece::After::kFailed;
  } else if (got > 0 && dataLeft_ > 0) {
    piece->after = Piece::After::kMore;
    return;
  } else {
    // Data that ends short of its recorded size never reaches minizip's CRC-32 check, which runs
    // when the entry is closed.
    piece->after = unzeof(zip) && unzCloseCurrentFile(zip) == UNZ_OK ? Piece::After::kComplete
                                                                     : Piece::After::kFailed;
  }
  inData_ = false;
  ended_ = piece->after == Piece::After::kFailed;
}

}  // namespace extract
