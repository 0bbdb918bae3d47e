#!/usr/bin/env bash
# Installs the Debian packages the build, the simulator and the tests need, when
# they are missing. As root it runs apt-get; otherwise it prints the one line to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql-15 postgresql-client-15 libpq-dev libicu-dev
  libedit-dev
  fp-compiler-3.2.2 valgrind
  clang libclang-rt-14-dev
)
# --windows: the Windows tier (cross compilers, GoogleTest's sources, Wine
# for 32- and 64-bit programs; wine32 needs the i386 architecture).
# --with-java: the generator of the oracle vectors.
windows=0
for arg in "$@"; do
  case "$arg" in
    --with-java) PACKAGES+=(default-jdk-headless libjt400-java) ;;
    --windows)
      windows=1
      PACKAGES+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest
                 wine wine64 wine32:i386)
      ;;
    *) echo "deps.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
need_i386=0
if ((windows)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=1
fi
if [[ $(id -u) -eq 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ((need_i386)); then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run:" >&2
  if ((need_i386)); then
    echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
  fi
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
