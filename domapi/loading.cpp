// Loading and parser options. A file is loaded under the DOM mutex; a load
// replaces the session's document only when the parser built one.
//
// Parser options are per-session settings of the session's parser, read and
// set through the host. They persist across loads and take effect with the
// next parse. A getter rejecting its handle leaves its output as the host set
// it; a setter reads its value only once the session is resolved.
#include <sys/stat.h>

#include <memory>

#include "docio/load.h"
#include "domapi/frame.h"
#include "hostbind/hostruntime.h"
#include "registry/lifecycle.h"

using namespace dz;

DZ_EXPORT int32_t ZEPLoadFile(uint64_t session, HostPath file, HostString *parseErrors, HostString *exceptionText) {
  if (parseErrors == nullptr || exceptionText == nullptr) return DZ_E_FAILURE;
  host::HostLock domLock(DomMutex());
  Session *s = Resolve<Session>(session);
  if (s == nullptr) return DZ_E_LOAD_FILE;
  if (host::PtValid(file) == 0 || host::PtBlank(file) != 0) return DZ_E_LOAD_FILE_PATH;
  HostHandle name = host::PtAsNative(file);
  if (name == nullptr) return DZ_E_FAILURE;
  const char *path = reinterpret_cast<const char *>(*name);
  // A directory is no document (and the parser leaks when asked to open one).
  struct stat info = {};
  int32_t status = DZ_E_LOAD_FILE_PATH;
  if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) {
    const uint64_t size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    status = LoadFile(*s, path, size, parseErrors, exceptionText);
  }
  host::MmFreeHdl(name);
  return status;
}

DZ_EXPORT int32_t ZEPLoadString(uint64_t session, HostString *xml, HostString *parseErrors, HostString *exceptionText) {
  if (parseErrors == nullptr || exceptionText == nullptr) return DZ_E_FAILURE;
  Session *s = Resolve<Session>(session);
  if (s == nullptr) return DZ_E_NOT_SESSION;
  std::unique_ptr<char[]> text;
  try {
    text.reset(TextFromHostString(xml));
  } catch (...) {
    return DZ_E_FAILURE;
  }
  return LoadText(*s, text.get(), parseErrors, exceptionText);
}

using xercesc::AbstractDOMParser;

namespace {

template <class Value, class Get>
int32_t GetOption(int32_t code, uint64_t h, Value *out, Get get) {
  if (out == nullptr) return DZ_E_FAILURE;
  Session *session = Resolve<Session>(h);
  if (session == nullptr) return code;
  return Guard(kUnguarded, [&] {
    *out = static_cast<Value>(get(session->Parser()));
    return 0;
  });
}

template <class Value, class Set>
int32_t SetOption(int32_t code, uint64_t h, const Value *in, Set set) {
  Session *session = Resolve<Session>(h);
  if (session == nullptr) return code;
  if (in == nullptr) return DZ_E_FAILURE;
  return Guard(kUnguarded, [&] {
    set(session->Parser(), *in);
    return 0;
  });
}

// The parser treats every value other than 0 and 1 as Val_Auto; choosing the
// scheme here gives the same result without forming an out-of-range enum.
AbstractDOMParser::ValSchemes SchemeOf(int32_t value) {
  return value == 0 ? AbstractDOMParser::Val_Never : value == 1 ? AbstractDOMParser::Val_Always : AbstractDOMParser::Val_Auto;
}

using Parser = xercesc::XercesDOMParser;

}  // namespace

DZ_EXPORT int32_t ZEPGetValidateOnLoad(uint64_t session, int32_t /*reserved*/, int32_t *scheme) {
  return GetOption(DZ_E_GET_VALIDATE_ON_LOAD, session, scheme, [](Parser &p) { return p.getValidationScheme(); });
}
DZ_EXPORT int32_t ZEPSetValidateOnLoad(uint64_t session, int32_t /*reserved*/, int32_t *scheme) {
  return SetOption(DZ_E_SET_VALIDATE_ON_LOAD, session, scheme,
                   [](Parser &p, int32_t v) { p.setValidationScheme(SchemeOf(v)); });
}
DZ_EXPORT int32_t ZEPGetPreserveWhitespace(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return GetOption(DZ_E_GET_PRESERVE_WHITESPACE, session, value,
                   [](Parser &p) { return p.getIncludeIgnorableWhitespace(); });
}
DZ_EXPORT int32_t ZEPSetPreserveWhitespace(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return SetOption(DZ_E_SET_PRESERVE_WHITESPACE, session, value,
                   [](Parser &p, uint8_t v) { p.setIncludeIgnorableWhitespace(v != 0); });
}
// The namespace pair shares its codes with the validation pair.
DZ_EXPORT int32_t ZEPGetDoNamespaces(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return GetOption(DZ_E_GET_VALIDATE_ON_LOAD, session, value, [](Parser &p) { return p.getDoNamespaces(); });
}
DZ_EXPORT int32_t ZEPSetDoNamespaces(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return SetOption(DZ_E_SET_VALIDATE_ON_LOAD, session, value, [](Parser &p, uint8_t v) { p.setDoNamespaces(v != 0); });
}
DZ_EXPORT int32_t ZEPGetDoSchema(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return GetOption(DZ_E_GET_DO_SCHEMA, session, value, [](Parser &p) { return p.getDoSchema(); });
}
DZ_EXPORT int32_t ZEPSetDoSchema(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return SetOption(DZ_E_SET_DO_SCHEMA, session, value, [](Parser &p, uint8_t v) { p.setDoSchema(v != 0); });
}
DZ_EXPORT int32_t ZEPGetValidationSchemaFullChecking(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return GetOption(DZ_E_GET_VALIDATION_SCHEMA_FULL_CHECKING, session, value,
                   [](Parser &p) { return p.getValidationSchemaFullChecking(); });
}
DZ_EXPORT int32_t ZEPSetValidationSchemaFullChecking(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return SetOption(DZ_E_SET_VALIDATION_SCHEMA_FULL_CHECKING, session, value,
                   [](Parser &p, uint8_t v) { p.setValidationSchemaFullChecking(v != 0); });
}
DZ_EXPORT int32_t ZEPGetLoadExternalDTD(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return GetOption(DZ_E_GET_LOAD_EXTERNAL_DTD, session, value, [](Parser &p) { return p.getLoadExternalDTD(); });
}
DZ_EXPORT int32_t ZEPSetLoadExternalDTD(uint64_t session, int32_t /*reserved*/, uint8_t *value) {
  return SetOption(DZ_E_SET_LOAD_EXTERNAL_DTD, session, value,
                   [](Parser &p, uint8_t v) { p.setLoadExternalDTD(v != 0); });
}
