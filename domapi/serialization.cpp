// Serialization and saving: any node to a host string, a session's document to
// a file, and the document's encoding name that every serialization of it
// uses. Files are saved under the DOM mutex.
#include <string>

#include <xercesc/dom/impl/DOMDocumentImpl.hpp>

#include "docio/serialize.h"
#include "domapi/frame.h"
#include "hostbind/hostruntime.h"
#include "registry/lifecycle.h"

using namespace dz;

namespace {

const char kFailedToWrite[] = "Failed to write file";

int32_t WriteToHostString(uint64_t h, HostString *out, bool pretty) {
  if (out == nullptr) return DZ_E_FAILURE;
  DOMNode *node = Resolve<DOMNode>(h);
  if (node == nullptr) {
    DisposeHostOutput(out);
    return DZ_E_GET_XML;
  }
  return Guard(kUnguarded, [&]() -> int32_t {
    std::string text;
    if (int32_t status = SerializeNode(node, pretty, text); status != 0) return status;
    // All the bytes, zero bytes included (UTF-16 has them).
    return HostStringFromBytes(text.data(), static_cast<int32_t>(text.size()), out);
  });
}

int32_t Save(uint64_t h, HostPath path, HostString *message, bool pretty) {
  if (message == nullptr) return DZ_E_FAILURE;
  try {
    host::HostLock domLock(DomMutex());
    Session *session = Resolve<Session>(h);
    if (session == nullptr) return DZ_E_SAVE_FILE;
    if (host::PtValid(path) == 0 || host::PtBlank(path) != 0) return DZ_E_SAVE_FILE_PATH;
    std::string name;
    {
      HostHandle native = host::PtAsNative(path);
      if (native == nullptr) return DZ_E_FAILURE;
      struct FreeNative {
        HostHandle h;
        ~FreeNative() { host::MmFreeHdl(h); }
      } freeNative{native};
      name = reinterpret_cast<const char *>(*native);
    }
    bool saved = false;
    try {
      saved = SaveDocument(*session, name, pretty);
    } catch (...) {
      saved = false;
    }
    if (saved) return 0;
    HostStringFromText(kFailedToWrite, message);
    return DZ_E_SAVE_FAILED;
  } catch (...) {
    return DZ_E_FAILURE;
  }
}

}  // namespace

DZ_EXPORT int32_t ZEPGetXML(uint64_t node, HostString *xml) { return WriteToHostString(node, xml, false); }
DZ_EXPORT int32_t ZEPGetXMLPP(uint64_t node, HostString *xml) { return WriteToHostString(node, xml, true); }
DZ_EXPORT int32_t ZEPSaveFile(uint64_t session, HostPath file, HostString *message) { return Save(session, file,
                              message, false); }
DZ_EXPORT int32_t ZEPSaveFilePP(uint64_t session, HostPath file, HostString *message) { return Save(session, file,
                                message, true); }

// On rejection the output is left as the host set it.
DZ_EXPORT int32_t ZEPGetEncoding(uint64_t session, int32_t /*reserved*/, HostString *encoding) {
  if (encoding == nullptr) return DZ_E_FAILURE;
  Session *s = Resolve<Session>(session);
  if (s == nullptr) return DZ_E_NOT_SESSION;
  return Guard(kUnguarded, [&] { return OutText(encoding, s->Document()->getXmlEncoding()); });
}

// Accepts a name of the XML encoding-name form (a letter, then letters,
// digits, '.', '_' or '-'); whether the writer can produce it shows at the
// next serialization.
DZ_EXPORT int32_t ZEPSetEncoding(uint64_t session, int32_t /*reserved*/, HostString *encoding) {
  Session *s = Resolve<Session>(session);
  if (s == nullptr) return DZ_E_NOT_SESSION;
  return Guard(kUnguarded, [&] {
    InText name(encoding);
    if (!XMLString::isValidEncName(name)) return static_cast<int32_t>(DZ_DOM_INVALID_CHARACTER);
    auto *document = dynamic_cast<xercesc::DOMDocumentImpl *>(s->Document());
    if (document == nullptr) return static_cast<int32_t>(DZ_E_FAILURE);
    document->setXmlEncoding(name);
    return 0;
  });
}
