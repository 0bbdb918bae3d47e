#include "platform/loader.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace dbx::platform {
namespace {

#if defined(_WIN32)

class Win32Loader final : public Loader {
 public:
  LibraryHandle Load(const std::string& file_name) override {
    // No error dialog for a library that is absent: absence is reported by
    // the binding itself.
    const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(file_name.c_str());
    SetErrorMode(old_mode);
    return reinterpret_cast<LibraryHandle>(module);
  }
  void* Lookup(LibraryHandle lib, const char* name) override {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
  }
  void Free(LibraryHandle lib) override { FreeLibrary(static_cast<HMODULE>(lib)); }
};
using SystemLoaderImpl = Win32Loader;

#else

class PosixLoader final : public Loader {
 public:
  LibraryHandle Load(const std::string& file_name) override {
    // Local binding keeps the Client Access symbols out of the global
    // namespace of the host process.
    return dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  void* Lookup(LibraryHandle lib, const char* name) override { return dlsym(lib, name); }
  void Free(LibraryHandle lib) override { dlclose(lib); }
};
using SystemLoaderImpl = PosixLoader;

#endif

}  // namespace

Loader& SystemLoader() {
  // Never destroyed: the library's stop frees Client Access through it, which
  // may run after static destructors.
  alignas(SystemLoaderImpl) static unsigned char storage[sizeof(SystemLoaderImpl)];
  static Loader* const loader = new (storage) SystemLoaderImpl;
  return *loader;
}

std::string PlatformLibraryName(std::string_view dll_name) {
#if defined(_WIN32)
  return std::string(dll_name);
#else
  std::string_view base = dll_name;
  constexpr std::string_view kDll = ".dll";
  if (base.size() >= kDll.size()) {
    std::string_view tail = base.substr(base.size() - kDll.size());
    bool is_dll = true;
    for (size_t i = 0; i < kDll.size(); ++i) {
      char c = tail[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != kDll[i]) is_dll = false;
    }
    if (is_dll) base.remove_suffix(kDll.size());
  }
  std::string name = "lib";
  name.append(base);
  name.append(".so");
  return name;
#endif
}

}  // namespace dbx::platform
