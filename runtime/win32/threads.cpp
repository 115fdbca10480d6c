#include "runtime/win32/threads.h"

namespace rt {

Monitor::Held::Held(Monitor& monitor) : monitor_(monitor) {
  AcquireSRWLockExclusive(&monitor_.lock_);
}

Monitor::Held::~Held() { ReleaseSRWLockExclusive(&monitor_.lock_); }

void Monitor::Held::Announce() { WakeAllConditionVariable(&monitor_.changed_); }

bool Monitor::Held::AwaitChange(uint32_t start, uint32_t ms) {
  DWORD left = INFINITE;
  if (ms != INFINITE) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= ms) return false;
    left = ms - spent;
  }
  SleepConditionVariableSRW(&monitor_.changed_, &monitor_.lock_, left, 0);
  return true;
}

UniqueHandle StartThread(LPTHREAD_START_ROUTINE work, void* context, std::size_t stackBytes) {
  return UniqueHandle(
      CreateThread(nullptr, stackBytes, work, context, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
}

}  // namespace rt
