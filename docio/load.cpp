// Loading a document into a session from a host file path or a host string.
#include "docio/load.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "domapi/frame.h"
#include "hostbind/hostruntime.h"
#include "registry/lifecycle.h"
#include "xpath/changes.h"

namespace dz {

using namespace xercesc;

namespace {

void StoreMessage(const XMLCh *message, HostString *out) {
  char *text = message != nullptr ? XMLString::transcode(message) : nullptr;
  HostStringFromText(text, out);
  XMLString::release(&text);
}

// Adopts the document the parser built, if any, as the session's document,
// with the measures of its tree the parser took.
void AdoptParsed(CXercesDOM &session) {
  DOMDocument *document = session.Parser().adoptDocument();
  if (document == nullptr) return;
  session.ReplaceDocument(document);
  MeasuringParser::Measures measures;
  if (session.Parser().MeasuresOf(document, measures)) {
    KeepMeasure(document, Measure::Depth, measures.depth);
    KeepMeasure(document, Measure::ElementNesting, measures.nesting);
  }
}

}  // namespace

int32_t RunParse(CXercesDOM &session, const std::function<void()> &parse, const ParseTexts &texts,
                 HostString *parseErrors, HostString *exceptionText) {
  struct EndParse {
    MeasuringParser &parser;
    ~EndParse() { parser.EndParse(); }
  } endParse{session.Parser()};
  try {
    session.Reporter().ResetParseMessages();
    parse();
  } catch (const XMLException &e) {
    StoreMessage(e.getMessage(), exceptionText);
    return DZ_E_PARSE;
  } catch (const DOMException &e) {
    StoreMessage(e.getMessage(), exceptionText);
    return DZ_E_PARSE;
  } catch (const SAXParseException &) {
    HostStringFromText(texts.saxParseException, exceptionText);
    return DZ_E_PARSE;
  } catch (const ExpansionRefused &e) {
    // The partial document goes now, not with the next parse.
    session.Parser().resetDocumentPool();
    HostStringFromText(e.what(), exceptionText);
    return DZ_E_PARSE;
  } catch (...) {
    try {
      HostStringFromText(texts.otherException, exceptionText);
    } catch (...) {
    }
    return DZ_E_FAILURE;
  }
  if (session.Parser().getErrorCount() != 0 || session.Parser().Refused()) {
    session.Reporter().TakeParseMessages(parseErrors);
    return DZ_E_PARSE;
  }
  DisposeHostOutput(parseErrors);
  return 0;
}

}  // namespace dz

using namespace dz;

DZ_EXPORT int32_t ZEPLoadFile(uint64_t h, HostPath path, HostString *parseErrors, HostString *exceptionText) {
  if (parseErrors == nullptr || exceptionText == nullptr) return DZ_E_FAILURE;
  host::HostLock domLock(DomMutex());
  CXercesDOM *session = Resolve<CXercesDOM>(h);
  if (session == nullptr) return DZ_E_LOAD_FILE;
  if (host::PtValid(path) == 0 || host::PtBlank(path) != 0) return DZ_E_LOAD_FILE_PATH;
  HostHandle name = host::PtAsNative(path);
  if (name == nullptr) return DZ_E_FAILURE;
  // A directory is no document (and the parser leaks when asked to open one).
  struct stat info = {};
  if (::stat(reinterpret_cast<const char *>(*name), &info) == 0 && S_ISDIR(info.st_mode)) {
    host::MmFreeHdl(name);
    return DZ_E_LOAD_FILE_PATH;
  }
  const uint64_t size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  int32_t status = RunParse(
      *session,
      [&] {
        // A file, never a URL: the parser opens no network connection.
        XMLCh *file = XMLString::transcode(reinterpret_cast<const char *>(*name));
        std::unique_ptr<XMLCh, void (*)(XMLCh *)> release(file, [](XMLCh *p) { XMLString::release(&p); });
        LocalFileInputSource source(file);
        session->Parser().BeginParse(size);
        session->Parser().parse(source);
        AdoptParsed(*session);
      },
      {"SAXParseException caught while loading file", "Error occurred while loading file."}, parseErrors,
      exceptionText);
  host::MmFreeHdl(name);
  return status;
}

DZ_EXPORT int32_t ZEPLoadString(uint64_t h, HostString *xml, HostString *parseErrors, HostString *exceptionText) {
  if (parseErrors == nullptr || exceptionText == nullptr) return DZ_E_FAILURE;
  CXercesDOM *session = Resolve<CXercesDOM>(h);
  if (session == nullptr) return DZ_E_NOT_SESSION;
  std::unique_ptr<char[]> text;
  try {
    text.reset(TextFromHostString(xml));
  } catch (...) {
    return DZ_E_FAILURE;
  }
  return RunParse(
      *session,
      [&] {
        const size_t size = std::strlen(text.get());
        MemBufInputSource source(reinterpret_cast<const XMLByte *>(text.get()), size, "LoadXMLString", false);
        session->Parser().BeginParse(size);
        session->Parser().parse(source);
        AdoptParsed(*session);
      },
      {"SAXParseException caught while loading XML string", "Error occurred while loading XML string."},
      parseErrors, exceptionText);
}
