// Named points of the install where a test build stops, so that a test can act at a moment it
// chooses (a kill, a second installer, a name taken between the two renames) instead of racing
// for it. Only the test build of the install action defines VELMORA_PAUSE_POINTS; in the
// installer a point is nothing at all.
#pragma once

#ifdef VELMORA_PAUSE_POINTS
namespace app {
// Defined by the test build's host: stops there when the test asked for `point`.
void PausePoint(const char* point);
}  // namespace app
#define VELMORA_PAUSE(point) ::app::PausePoint(point)
#else
#define VELMORA_PAUSE(point) static_cast<void>(0)
#endif
