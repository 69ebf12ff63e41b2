#include "dzlib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace cli {
namespace {

Api gApi;
std::string gLibraryName;

// libdazirazi.so in the program's own directory (a build tree) or in the
// library directory of its installation; else the bare name, which the dynamic loader
// searches for along its usual paths.
std::string BesideProgram() {
  const char kName[] = "libdazirazi.so";
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return kName;
  std::string dir(exe, static_cast<size_t>(n));
  dir.erase(dir.rfind('/') + 1);
  for (const std::string &candidate : {dir + kName, dir + DAZIRAZI_BIN_TO_LIB + "/" + kName})
    if (access(candidate.c_str(), F_OK) == 0) return candidate;
  return kName;
}

}  // namespace

void LoadLibrary(const std::string &path) {
  // The runtime is linked, so this finds it without loading anything; the
  // library discovers the same module by itself, and being told saves it the search.
  void *runtime = dlopen("libqxrt.so", RTLD_LAZY | RTLD_NOLOAD);
  if (runtime == nullptr) Die(std::string("cannot find the host runtime libqxrt.so: ") + dlerror());

  const char *fromEnv = std::getenv("DAZIRAZI_LIBRARY");
  if (!path.empty()) {
    gLibraryName = path;
  } else if (fromEnv != nullptr && *fromEnv != '\0') {
    gLibraryName = fromEnv;
  } else {
    gLibraryName = BesideProgram();
  }
  void *library = dlopen(gLibraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) Die(std::string("cannot load the library: ") + dlerror());

#define CLI_LOOKUP(name) gApi.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));
  CLI_EXPORTS(CLI_LOOKUP)
#undef CLI_LOOKUP

  DZ(SetQXRTModule)(runtime);
  dlclose(runtime);  // the program's own link keeps it loaded
}

const Api &api() { return gApi; }
const std::string &LibraryName() { return gLibraryName; }

std::string StatusText(int32_t status) {
  const char *name = dz_status_name(status);
  if (name == nullptr) name = status > 0 ? "host runtime status" : "unknown status";
  return std::to_string(status) + " (" + name + ")";
}

void Fail(const std::string &what, int32_t status) { Die(what + " failed: " + StatusText(status)); }

void Die(const std::string &text, int code) {
  std::fflush(stdout);
  std::fprintf(stderr, "dazirazi: %s\n", text.c_str());
  throw Exit{code};
}

}  // namespace cli
