// A non-recursive mutex and its scoped lock, annotated for Clang's
// thread-safety analysis (see thread_annotations.h).
//
// On Windows the lock is a slim reader/writer lock taken exclusively: it
// needs no initialisation call and no deletion (a static one is ready
// before any constructor runs), never allocates and never fails. Elsewhere
// it is std::mutex.
#ifndef DBX_PLATFORM_MUTEX_H_
#define DBX_PLATFORM_MUTEX_H_

#if !defined(_WIN32)
#include <mutex>
#endif

#include "platform/thread_annotations.h"

namespace dbx::platform {

class LOCKABLE Mutex {
 public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

#if defined(_WIN32)
  // In mutex_win32.cc, which keeps <windows.h> out of every includer.
  void Lock() EXCLUSIVE_LOCK_FUNCTION();
  void Unlock() UNLOCK_FUNCTION();
#else
  void Lock() EXCLUSIVE_LOCK_FUNCTION() { mu_.lock(); }
  void Unlock() UNLOCK_FUNCTION() { mu_.unlock(); }
#endif
  // Documents (and tells the analysis) that the caller holds the lock.
  void AssertHeld() ASSERT_EXCLUSIVE_LOCK() {}

 private:
#if defined(_WIN32)
  // An SRWLOCK: one pointer-sized word, SRWLOCK_INIT is all zero.
  void* lock_ = nullptr;
#else
  std::mutex mu_;
#endif
};

// Holds `mu` for the lifetime of the object.
class SCOPED_LOCKABLE MutexLock {
 public:
  explicit MutexLock(Mutex* mu) EXCLUSIVE_LOCK_FUNCTION(mu) : mu_(mu) { mu_->Lock(); }
  ~MutexLock() UNLOCK_FUNCTION() { mu_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mu_;
};

}  // namespace dbx::platform

#endif  // DBX_PLATFORM_MUTEX_H_
