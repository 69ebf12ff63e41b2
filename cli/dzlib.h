// The library as the command-line host sees it: libdazirazi.so is opened at run
// time with dlopen and every export the host calls is found with dlsym. Host
// strings, arrays and paths come from the host runtime (libqxrt.so), which the
// program links; library handles and host blocks are held by the RAII
// classes of hostwrap.h so that every path, including an error, gives them back.
#pragma once

#include <cstdint>
#include <string>

#include "dazirazi.h"
#include "hostwrap.h"
#include "qxrt.h"

namespace cli {

// Every export this host calls. Each becomes a pointer of the type the public
// header declares, so a call through it is checked like a direct call.
#define CLI_EXPORTS(X)                                                                                       \
  X(SetQXRTModule)                                                                                           \
  X(ZEPDocumentOpen) X(ZEPDocumentClose) X(ZEPNodeClose) X(ZEPNamedNodeMapClose)                             \
  X(ZEPLoadFile) X(ZEPSetValidateOnLoad) X(ZEPSetDoNamespaces) X(ZEPSetDoSchema) X(ZEPSetLoadExternalDTD)   \
  X(ZEPGetXML) X(ZEPGetXMLPP) X(ZEPSaveFilePP) X(ZEPSetEncoding) X(ZEPElementSetXML)                        \
  X(ZEPGetFirstChild) X(ZEPGetNextSibling) X(ZEPGetNodeType) X(ZEPGetNodeName) X(ZEPGetNodeValue)           \
  X(ZEPGetAttributes) X(ZEPGetNamedNodeMapLength) X(ZEPGetAttribute) X(ZEPRemoveChild)                                                            \
  X(XPathEvaluateContextToNodeArray)

struct Api {
#define CLI_FIELD(name) decltype(&::name) name = nullptr;
  CLI_EXPORTS(CLI_FIELD)
#undef CLI_FIELD
};

// Thrown once the reason has been printed; carries the exit status.
struct Exit {
  int code;
};

// Exit statuses: 0 success; 1 a negative answer (a file failed the check, an
// expression selected nothing); 2 an error.
constexpr int kNegative = 1;
constexpr int kError = 2;

// Opens the host runtime and the library and finds the exports. `path` is the
// library file to open; empty means $DAZIRAZI_LIBRARY, else the
// libdazirazi.so beside the program.
void LoadLibrary(const std::string &path);
const Api &api();
// The file the library was opened from, for messages.
const std::string &LibraryName();

// "-2628 (DZ_E_PARSE)"
std::string StatusText(int32_t status);
// Prints "dazirazi: WHAT failed: STATUS (NAME)" on standard error and throws Exit{kError}.
[[noreturn]] void Fail(const std::string &what, int32_t status);
// Prints "dazirazi: TEXT" on standard error and throws Exit{code}.
[[noreturn]] void Die(const std::string &text, int code = kError);
inline void Check(const std::string &what, int32_t status) {
  if (status != 0) Fail(what, status);
}

// The export, or an error naming it when the library does not export it.
template <class F>
F Need(F f, const char *name) {
  if (f == nullptr) Die(LibraryName() + " does not export " + name);
  return f;
}
#define DZ(name) ::cli::Need(::cli::api().name, #name)

// The host side: strings, arrays, paths and handle references.
using hostwrap::Arr;
using hostwrap::Handle;
using hostwrap::Path;
using hostwrap::Str;

inline Handle NodeHandle(uint64_t h) { return Handle(h, DZ(ZEPNodeClose)); }
inline Handle MapHandle(uint64_t h) { return Handle(h, DZ(ZEPNamedNodeMapClose)); }

}  // namespace cli
