// Threads of this process, and the lock that the state they share is kept under.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "runtime/win32/handles.h"

namespace rt {

// One exclusive lock with one condition: shared state is read and changed only under the lock,
// and whoever changes it announces that to whoever waits for a change.
class Monitor {
 public:
  Monitor() = default;
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // The lock, held while this lives.
  class Held {
   public:
    explicit Held(Monitor& monitor);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    void Announce();
    // Lets the lock go until `ready()` holds, taking it back to look after every change; gives
    // up after `ms` (INFINITE: never). True when `ready()` holds.
    template <typename Ready>
    bool WaitFor(Ready ready, uint32_t ms) {
      const uint32_t start = GetTickCount();
      while (!ready()) {
        if (!AwaitChange(start, ms)) return false;
      }
      return true;
    }

   private:
    // Lets the lock go until a change is announced, or until `ms` have passed since `start`
    // (false: they have, and nothing was awaited).
    bool AwaitChange(uint32_t start, uint32_t ms);

    Monitor& monitor_;
  };

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
};

// A thread running `work(context)` with `stackBytes` of stack reserved; empty when none could be
// started. Its owner has it end, and waits for it (WaitForSingleObject), before `context` goes.
UniqueHandle StartThread(LPTHREAD_START_ROUTINE work, void* context, std::size_t stackBytes);

}  // namespace rt
