/*
 * SafeParser hooks the scanner's callbacks to limit external reads and meter entity expansion.
 * resolveEntity decides every external resolution. When external loading is off or the identifier
 * is a network URL, it reports through Refuse, then throws for the external DTD or substitutes an
 * empty source. doctypeDecl and endIntSubset mark when the next resolution is the external DTD.
 * For a non-validating parse they probe it with Openable and switch DTD loading off when it cannot
 * be opened, and EndParse switches it back on. Text and attribute callbacks charge Spend against
 * the budget BeginParse sets, so BeginParse must run before each parse.
 */
#include "docio/safeparser.h"

#include <algorithm>
#include <memory>
#include <string>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/RuntimeException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLURL.hpp>

namespace dz {

using namespace xercesc;

namespace {

const XMLByte kNothing[1] = {0};

// An external text with nothing in it: what a skipped or refused one reads as.
InputSource *Empty(const XMLCh *systemId) {
  // The length is 0, so the byte is never read. The last argument keeps the source from freeing
  // the static array.
  return new MemBufInputSource(kNothing, 0, systemId != nullptr ? systemId : u"", false);
}

bool StartsWith(const XMLCh *text, const char16_t *prefix) {
  for (; *prefix != 0; ++text, ++prefix)
    if (*text == 0 || (*text >= u'A' && *text <= u'Z' ? *text - u'A' + u'a' : *text) != *prefix) return false;
  return true;
}

bool IsNetwork(const XMLCh *systemId) {
  return systemId != nullptr &&
         (StartsWith(systemId, u"http:") || StartsWith(systemId, u"https:") || StartsWith(systemId, u"ftp:"));
}

// The source the scanner itself would make for a system identifier, when it
// can be opened; null otherwise.
InputSource *Openable(const XMLCh *base, const XMLCh *systemId) {
  try {
    std::unique_ptr<InputSource> source;
    try {
      XMLURL url(base, systemId);
      // A relative result is turned into the same exception, so both a relative name and a
      // malformed one are opened as a local file.
      if (url.isRelative()) throw MalformedURLException(__FILE__, __LINE__, XMLExcepts::URL_NoProtocolPresent);
      source.reset(new URLInputSource(url));
    } catch (const MalformedURLException &) {
      // Not a URL: a file name, relative to the base.
      source.reset(new LocalFileInputSource(base, systemId));
    }
    // makeStream actually opens the resource. The stream is dropped at once and only the source is
    // returned as proof it opens.
    std::unique_ptr<BinInputStream> stream(source->makeStream());
    return stream != nullptr ? source.release() : nullptr;
  } catch (const XMLException &) {
    return nullptr;
  }
}

}  // namespace

const char *ExpansionRefused::what() const noexcept {
  return "The document was not loaded: its entity references expand to more than 10 times its size "
         "(and more than 10000000 characters).";
}

// The scanner asks the parser to resolve entities only when told to.
SafeParser::SafeParser() : XercesDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr) {
  // Registering the parser as the scanner's entity handler sends every resolution through the
  // resolveEntity override.
  getScanner()->setEntityHandler(this);
}

void SafeParser::EndParse() {
  // The setting is put back only when SkipUnreadableSubset changed it, so a user's own false
  // setting is left alone.
  if (subsetSkipped_) getScanner()->setLoadExternalDTD(true);
  subsetSkipped_ = false;
}

void SafeParser::BeginParse(uint64_t bytes) {
  // EndParse runs first, so a previous parse that never reached EndParse still gets its DTD
  // setting restored.
  EndParse();
  // A 2,000,000-byte input gets 20,000,000 characters, and a 100-byte input gets the 10,000,000
  // minimum. A product that would overflow saturates at UINT64_MAX.
  budget_ = std::max(kMinBudget, bytes > UINT64_MAX / kAmplification ? UINT64_MAX : bytes * kAmplification);
  expanded_ = 0;
  references_ = 0;
  refusals_ = 0;
  externalSubsetNext_ = false;
}

bool SafeParser::Validating() { return getValidationScheme() != Val_Never; }

void SafeParser::Refuse(const XMLResourceIdentifier &resource, const char *what, const char *why) {
  // A refusal is counted even without a handler, so Refused() reports it either way.
  ++refusals_;
  ErrorHandler *handler = getErrorHandler();
  if (handler == nullptr) return;
  const XMLCh *systemId = resource.getSystemId() != nullptr ? resource.getSystemId() : u"";
  std::u16string message;
  for (const char *c = what; *c != 0; ++c) message += static_cast<char16_t>(*c);
  message += u" '";
  message += systemId;
  message += u"' is not read: ";
  for (const char *c = why; *c != 0; ++c) message += static_cast<char16_t>(*c);
  const Locator *where = resource.getLocator();
  const XMLFileLoc line = where != nullptr ? where->getLineNumber() : 0;
  const XMLFileLoc column = where != nullptr ? where->getColumnNumber() : 0;
  handler->fatalError(SAXParseException(message.c_str(), resource.getPublicId(), systemId, line, column,
                                        XMLPlatformUtils::fgMemoryManager));
}

// Refusing the external DTD ends the parse (the scanner leaks the record of
// an external DTD it has read, even an empty one, so none is made up).
InputSource *SafeParser::resolveEntity(XMLResourceIdentifier *resource) {
  const bool entity = resource->getResourceIdentifierType() == XMLResourceIdentifier::ExternalEntity;
  // The flag is cleared on every resolution, so it applies only to the first one after the DOCTYPE
  // or the internal subset. Anything that is not an external entity is reported as a schema.
  const bool dtd = entity && externalSubsetNext_;
  externalSubsetNext_ = false;
  const char *what = dtd ? "external DTD" : entity ? "external entity" : "schema";
  const XMLCh *systemId = resource->getSystemId();
  // With loading off, every external read is refused, whatever its identifier.
  const char *why = !getLoadExternalDTD() ? "loading external files is off"
                    : IsNetwork(systemId) ? "the parser never reads from the network"
                                          : nullptr;
  if (why == nullptr) return XercesDOMParser::resolveEntity(resource);
  Refuse(*resource, what, why);
  if (dtd) ThrowXML1(RuntimeException, XMLExcepts::Gen_CouldNotOpenDTD, systemId != nullptr ? systemId : u"");
  return Empty(systemId);
}

void SafeParser::SkipUnreadableSubset() {
  // With loading off, resolveEntity already refuses the DTD. A validating parse keeps an
  // unreadable DTD as an error, so only non-validating parses may skip it.
  if (!getLoadExternalDTD() || Validating()) return;
  const Locator *where = getScanner()->getLocator();
  const XMLCh *base = where != nullptr ? where->getSystemId() : nullptr;
  // A network identifier counts as unopenable without any attempt to connect.
  std::unique_ptr<InputSource> source(IsNetwork(subsetId_.c_str()) ? nullptr : Openable(base, subsetId_.c_str()));
  if (source != nullptr) return;
  getScanner()->setLoadExternalDTD(false);
  subsetSkipped_ = true;
}

// The external DTD is resolved right after the DOCTYPE declaration, or after
// its internal subset when it has one; external parameter entities of the
// internal subset come before.
void SafeParser::doctypeDecl(const DTDElementDecl &decl, const XMLCh *const publicId, const XMLCh *const systemId,
                             const bool hasIntSubset, const bool hasExtSubset) {
  XercesDOMParser::doctypeDecl(decl, publicId, systemId, hasIntSubset, hasExtSubset);
  // The flag and identifier are kept for endIntSubset. When there is an internal subset, the
  // external DTD comes only after it.
  hasExternalSubset_ = hasExtSubset;
  subsetId_ = systemId != nullptr ? systemId : u"";
  externalSubsetNext_ = hasExtSubset && !hasIntSubset;
  if (externalSubsetNext_) SkipUnreadableSubset();
}

void SafeParser::endIntSubset() {
  XercesDOMParser::endIntSubset();
  externalSubsetNext_ = hasExternalSubset_;
  if (externalSubsetNext_) SkipUnreadableSubset();
}

void SafeParser::Spend(uint64_t characters) {
  expanded_ += characters;
  // The exception leaves the parse from inside a callback, so the caller must catch
  // ExpansionRefused.
  if (expanded_ > budget_) throw ExpansionRefused();
}

void SafeParser::docCharacters(const XMLCh *const chars, const XMLSize_t length, const bool cdataSection) {
  // Only text delivered inside an open entity reference is charged, so a document without
  // references spends nothing on text.
  if (references_ != 0) Spend(length);
  XercesDOMParser::docCharacters(chars, length, cdataSection);
}

void SafeParser::ignorableWhitespace(const XMLCh *const chars, const XMLSize_t length, const bool cdataSection) {
  if (references_ != 0) Spend(length);
  XercesDOMParser::ignorableWhitespace(chars, length, cdataSection);
}

void SafeParser::startElement(const XMLElementDecl &decl, const unsigned int urlId, const XMLCh *const prefix,
                              const RefVectorOf<XMLAttr> &attributes, const XMLSize_t attributeCount,
                              const bool isEmpty, const bool isRoot) {
  uint64_t characters = 0;
  // Attribute values are charged whether or not references are open: a value of 3 characters and
  // one of 5 spend 8.
  for (XMLSize_t i = 0; i < attributeCount; ++i) characters += XMLString::stringLen(attributes.elementAt(i)->getValue());
  Spend(characters);
  XercesDOMParser::startElement(decl, urlId, prefix, attributes, attributeCount, isEmpty, isRoot);
}

void SafeParser::startEntityReference(const XMLEntityDecl &decl) {
  // The count is nesting depth, so text inside a reference within a reference stays charged until
  // the outermost one ends.
  ++references_;
  XercesDOMParser::startEntityReference(decl);
}

void SafeParser::endEntityReference(const XMLEntityDecl &decl) {
  XercesDOMParser::endEntityReference(decl);
  --references_;
}

}  // namespace dz
