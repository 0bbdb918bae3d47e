// Refused by clang's thread-safety analysis on purpose: a member guarded by
// the platform mutex is written without holding it. If this compiles under
// -Wthread-safety -Werror, the annotations have stopped meaning anything.
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace {

class Counter {
 public:
  void Add() { ++count_; }  // the lock is not held

 private:
  dbx::platform::Mutex lock_;
  int count_ GUARDED_BY(lock_) = 0;
};

}  // namespace

int main() {
  Counter counter;
  counter.Add();
  return 0;
}
