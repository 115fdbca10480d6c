// A test's way into the checks around each creation of files.h: what the held folder's handle
// shows before it (MayCreateIn) and what the new entry's handle shows after it (IsMadeAsAsked)
// can be fed in place of the handles' own answers. Wine can neither make a held folder a
// junction nor give a new file a second name between its creation and the check, so without
// this no run under Wine reaches the refusals. Only the layer's test build,
// velmora_win32_fed, has it; no program links that.
#pragma once

#include <optional>

#include "runtime/win32/owner_rules.h"

namespace rt {

struct FedStandings {
  std::optional<Standing> folder;  // in place of the held folder's, before each creation
  std::optional<Standing> made;    // in place of what each creation made
};

// In force for every creation until fed again; null: the handles' own answers.
void FeedCreationStandings(const FedStandings* fed);

}  // namespace rt
