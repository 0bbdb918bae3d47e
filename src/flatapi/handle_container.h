// THandleContainer: a table of small integer handles over plain object
// pointers, the naming scheme of the flat API.
//
// A handle is the index of a slot, counting from 0. A handle is valid while
// it lies inside the table and its slot holds an object. Slots are never
// removed, so handles are never renumbered; an emptied slot is handed out
// again by the next registration (the lowest empty slot first).
//
// The table does not own or count the objects: whoever registers an object
// decides when it dies, and unregisters it first.
//
// Thread safety: every operation holds the table's own lock, so one table
// may be used from several threads at once. The objects are not protected.
#ifndef DBX_FLATAPI_HANDLE_CONTAINER_H_
#define DBX_FLATAPI_HANDLE_CONTAINER_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace dbx {

template <class T>
class THandleContainer {
 public:
  THandleContainer() = default;
  THandleContainer(const THandleContainer&) = delete;
  THandleContainer& operator=(const THandleContainer&) = delete;
  // Frees the table, not the objects.
  ~THandleContainer() = default;

  // Puts `object` into the lowest empty slot, or a new slot at the end, and
  // returns its handle. Registering nullptr leaves the chosen slot empty, so
  // the next registration may receive the same handle. Raises
  // std::bad_alloc when the table cannot grow (also past 2^31 - 1 slots).
  [[nodiscard]] int32_t Register(T* object) LOCKS_EXCLUDED(lock_) {
    platform::MutexLock hold(&lock_);
    // Every slot below first_free_ is taken: the scan starts there, so that
    // filling a table of n handles costs n steps, not n * n.
    for (size_t i = first_free_; i < items_.size(); ++i) {
      if (items_[i] == nullptr) {
        items_[i] = object;
        first_free_ = object != nullptr ? i + 1 : i;
        return static_cast<int32_t>(i);
      }
    }
    if (items_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      throw std::bad_alloc();
    }
    items_.push_back(object);
    first_free_ = object != nullptr ? items_.size() : items_.size() - 1;
    return static_cast<int32_t>(items_.size() - 1);
  }

  // Empties the slot of `handle`; a handle outside the table does nothing.
  void Unregister(int32_t handle) noexcept LOCKS_EXCLUDED(lock_) {
    platform::MutexLock hold(&lock_);
    if (Inside(handle)) Empty(static_cast<size_t>(handle));
  }

  // The object of `handle`, or nullptr when the handle names none.
  [[nodiscard]] T* Lookup(int32_t handle) const noexcept LOCKS_EXCLUDED(lock_) {
    platform::MutexLock hold(&lock_);
    return Inside(handle) ? items_[static_cast<size_t>(handle)] : nullptr;
  }

  // Empties the slot of `handle` and returns what it held (nullptr when the
  // handle names nothing): lookup and removal as one step, so that two
  // threads freeing the same handle cannot both get the object.
  [[nodiscard]] T* Take(int32_t handle) noexcept LOCKS_EXCLUDED(lock_) {
    platform::MutexLock hold(&lock_);
    if (!Inside(handle)) return nullptr;
    T* const object = items_[static_cast<size_t>(handle)];
    Empty(static_cast<size_t>(handle));
    return object;
  }

  // Empties every slot whose object satisfies `pred` (called under the lock;
  // it must not touch this table or throw) and appends those objects to
  // `taken`. Raises std::bad_alloc before anything changes, never after.
  template <class Pred>
  void TakeIf(Pred&& pred, std::vector<T*>* taken) LOCKS_EXCLUDED(lock_) {
    platform::MutexLock hold(&lock_);
    taken->reserve(taken->size() + items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
      T* const item = items_[i];
      if (item != nullptr && pred(*item)) {
        taken->push_back(item);
        Empty(i);
      }
    }
  }

  // Appends every object that satisfies `pred` to `found`, leaving the
  // slots as they are. Raises std::bad_alloc before anything is appended.
  template <class Pred>
  void FindIf(Pred&& pred, std::vector<T*>* found) const LOCKS_EXCLUDED(lock_) {
    platform::MutexLock hold(&lock_);
    found->reserve(found->size() + items_.size());
    for (T* item : items_) {
      if (item != nullptr && pred(*item)) found->push_back(item);
    }
  }

  // For every object that satisfies `pred`: runs `update` on it and appends
  // it to `found`, all under the lock, so that fields which other threads
  // read in their predicates may be changed here. Neither may touch this
  // table or throw. Raises std::bad_alloc before anything changes.
  template <class Pred, class Update>
  void UpdateIf(Pred&& pred, Update&& update, std::vector<T*>* found) LOCKS_EXCLUDED(lock_) {
    platform::MutexLock hold(&lock_);
    found->reserve(found->size() + items_.size());
    for (T* item : items_) {
      if (item != nullptr && pred(*item)) {
        update(*item);
        found->push_back(item);
      }
    }
  }

  // Number of slots, empty ones included (for tests).
  [[nodiscard]] size_t SlotCount() const noexcept LOCKS_EXCLUDED(lock_) {
    platform::MutexLock hold(&lock_);
    return items_.size();
  }

 private:
  [[nodiscard]] bool Inside(int32_t handle) const noexcept EXCLUSIVE_LOCKS_REQUIRED(lock_) {
    return handle >= 0 && static_cast<size_t>(handle) < items_.size();
  }

  void Empty(size_t slot) noexcept EXCLUSIVE_LOCKS_REQUIRED(lock_) {
    items_[slot] = nullptr;
    if (slot < first_free_) first_free_ = slot;
  }

  mutable platform::Mutex lock_;
  std::vector<T*> items_ GUARDED_BY(lock_);
  // No empty slot lies below this index.
  size_t first_free_ GUARDED_BY(lock_) = 0;
};

}  // namespace dbx

#endif  // DBX_FLATAPI_HANDLE_CONTAINER_H_
