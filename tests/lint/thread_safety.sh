#!/usr/bin/env bash
# Runs clang's thread-safety analysis (-Wthread-safety -Werror, syntax only)
# over the sources of the driver in SOURCE_ROOT/src that see the lock
# annotations, and checks that it refuses PROBE, a source that breaks them on
# purpose (and that compiles without the analysis).
set -euo pipefail
if (($# != 3)); then
  echo "usage: $0 CLANGXX SOURCE_ROOT PROBE" >&2
  exit 2
fi
clangxx=$1 root=$2 probe=$3
flags=(-fsyntax-only -std=c++20 -Wthread-safety -Werror -I"$root/include" -I"$root/src"
       -DDBX_BUILDING_DRIVER)

jobs=${DBX_LINT_JOBS:-2}
# The analysis has something to check only where the annotations are seen:
# the sources that include platform/thread_annotations.h, directly or not
# (found by the preprocessor, which is cheap beside the analysis). The
# Windows-only sources need the Windows headers and are left out.
mapfile -t all < <(find "$root/src" -name '*.cc' ! -name '*_win32.cc' | sort)
((${#all[@]} > 0)) || { echo "no sources under $root/src" >&2; exit 1; }
sources=()
for f in "${all[@]}"; do
  deps=$("$clangxx" "${flags[@]:1}" -MM "$f")
  if [[ $deps == *platform/thread_annotations.h* ]]; then sources+=("$f"); fi
done
((${#sources[@]} > 0)) || { echo "no driver source sees the annotations" >&2; exit 1; }
printf '%s\0' "${sources[@]}" | xargs -0 -n 2 -P "$jobs" "$clangxx" "${flags[@]}"
echo "thread-safety analysis: ${#sources[@]} of ${#all[@]} driver sources use the annotations, all clean"

"$clangxx" "${flags[@]}" -Wno-thread-safety "$probe"
if errors=$("$clangxx" "${flags[@]}" "$probe" 2>&1); then
  echo "the analysis accepted $probe, which touches a guarded member unlocked" >&2
  exit 1
fi
if [[ $errors != *"-Werror,-Wthread-safety"* ]]; then
  echo "$probe was refused for another reason:" >&2
  echo "$errors" >&2
  exit 1
fi
echo "thread-safety analysis: the probe is refused"
