// Clang thread-safety analysis annotations (-Wthread-safety). They expand to
// nothing on compilers without the analysis (g++), so they cost nothing there.
#ifndef DBX_PLATFORM_THREAD_ANNOTATIONS_H_
#define DBX_PLATFORM_THREAD_ANNOTATIONS_H_

#if defined(__clang__) && !defined(SWIG)
#define DBX_THREAD_ANNOTATION_(x) __attribute__((x))
#else
#define DBX_THREAD_ANNOTATION_(x)
#endif

#ifndef GUARDED_BY
#define GUARDED_BY(x) DBX_THREAD_ANNOTATION_(guarded_by(x))
#endif
#ifndef PT_GUARDED_BY
#define PT_GUARDED_BY(x) DBX_THREAD_ANNOTATION_(pt_guarded_by(x))
#endif
#ifndef ACQUIRED_AFTER
#define ACQUIRED_AFTER(...) DBX_THREAD_ANNOTATION_(acquired_after(__VA_ARGS__))
#endif
#ifndef ACQUIRED_BEFORE
#define ACQUIRED_BEFORE(...) DBX_THREAD_ANNOTATION_(acquired_before(__VA_ARGS__))
#endif
#ifndef EXCLUSIVE_LOCKS_REQUIRED
#define EXCLUSIVE_LOCKS_REQUIRED(...) DBX_THREAD_ANNOTATION_(exclusive_locks_required(__VA_ARGS__))
#endif
#ifndef LOCKS_EXCLUDED
#define LOCKS_EXCLUDED(...) DBX_THREAD_ANNOTATION_(locks_excluded(__VA_ARGS__))
#endif
#ifndef LOCK_RETURNED
#define LOCK_RETURNED(x) DBX_THREAD_ANNOTATION_(lock_returned(x))
#endif
#ifndef LOCKABLE
#define LOCKABLE DBX_THREAD_ANNOTATION_(lockable)
#endif
#ifndef SCOPED_LOCKABLE
#define SCOPED_LOCKABLE DBX_THREAD_ANNOTATION_(scoped_lockable)
#endif
#ifndef EXCLUSIVE_LOCK_FUNCTION
#define EXCLUSIVE_LOCK_FUNCTION(...) DBX_THREAD_ANNOTATION_(exclusive_lock_function(__VA_ARGS__))
#endif
#ifndef UNLOCK_FUNCTION
#define UNLOCK_FUNCTION(...) DBX_THREAD_ANNOTATION_(unlock_function(__VA_ARGS__))
#endif
#ifndef ASSERT_EXCLUSIVE_LOCK
#define ASSERT_EXCLUSIVE_LOCK(...) DBX_THREAD_ANNOTATION_(assert_exclusive_lock(__VA_ARGS__))
#endif
#ifndef NO_THREAD_SAFETY_ANALYSIS
#define NO_THREAD_SAFETY_ANALYSIS DBX_THREAD_ANNOTATION_(no_thread_safety_analysis)
#endif

#endif  // DBX_PLATFORM_THREAD_ANNOTATIONS_H_
