// Loading a document into a session from a file or from text.
#include "docio/load.h"

#include <cstring>
#include <memory>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "docio/keptmeasures.h"
#include "docio/safeparser.h"
#include "registry/ownership.h"
#include "hostbind/hostdata.h"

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
void AdoptParsed(Session &session) {
  DOMDocument *document = session.Parser().adoptDocument();
  if (document == nullptr) return;
  ReplaceDocument(session, document);
  MeasuringParser::Measures measures;
  if (session.Parser().MeasuresOf(document, measures)) {
    KeepMeasure(document, Measure::Depth, measures.depth);
    KeepMeasure(document, Measure::ElementNesting, measures.nesting);
  }
}

}  // namespace

int32_t RunParse(Session &session, const std::function<void()> &parse, const ParseTexts &texts,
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

int32_t LoadFile(Session &session, const char *file, uint64_t size, HostString *parseErrors,
                 HostString *exceptionText) {
  return RunParse(
      session,
      [&] {
        // A file, never a URL: the parser opens no network connection.
        XMLCh *name = XMLString::transcode(file);
        std::unique_ptr<XMLCh, void (*)(XMLCh *)> release(name, [](XMLCh *p) { XMLString::release(&p); });
        LocalFileInputSource source(name);
        session.Parser().BeginParse(size);
        session.Parser().parse(source);
        AdoptParsed(session);
      },
      {"SAXParseException caught while loading file", "Error occurred while loading file."}, parseErrors,
      exceptionText);
}

int32_t LoadText(Session &session, const char *text, HostString *parseErrors, HostString *exceptionText) {
  return RunParse(
      session,
      [&] {
        const size_t size = std::strlen(text);
        MemBufInputSource source(reinterpret_cast<const XMLByte *>(text), size, "LoadXMLString", false);
        session.Parser().BeginParse(size);
        session.Parser().parse(source);
        AdoptParsed(session);
      },
      {"SAXParseException caught while loading XML string", "Error occurred while loading XML string."},
      parseErrors, exceptionText);
}

}  // namespace dz
