#include "docio/measuringparser.h"

#include <string>

#include <xercesc/dom/impl/DOMDocumentImpl.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/internal/XMLReader.hpp>
#include <xercesc/internal/XMLScanner.hpp>

namespace dz {

using namespace xercesc;

MeasuringParser::MeasuringParser() = default;

namespace {

// The value of each attribute declared with a type other than CDATA, with
// white space collapsed. The parser leaves an enumerated value as written
// unless it validates.
void NormalizeTokens(const RefVectorOf<XMLAttr> &attributes, XMLSize_t count) {
  for (XMLSize_t i = 0; i < count; ++i) {
    // The scanner owns the attributes and hands them on to the tree as they
    // are here.
    auto *attr = const_cast<XMLAttr *>(attributes.elementAt(i));
    const XMLAttDef::AttTypes type = attr->getType();
    if (type == XMLAttDef::CData || type < XMLAttDef::ID || type > XMLAttDef::Enumeration) continue;
    const XMLCh *value = attr->getValue();
    std::u16string collapsed;
    bool space = false;
    for (const XMLCh *p = value; *p != 0; ++p) {
      if (*p == u' ') {
        space = !collapsed.empty();
        continue;
      }
      if (space) collapsed += u' ';
      space = false;
      collapsed += *p;
    }
    if (collapsed != value) attr->setValue(collapsed.c_str());
  }
}

}  // namespace

bool MeasuringParser::MeasuresOf(const DOMDocument *document, Measures &out) const {
  if (document == nullptr || document != measured_) return false;
  // Text, comments and the like sit one level below the deepest element or
  // reference.
  out = {deepestLevel_ + 1, deepestNesting_};
  return true;
}

void MeasuringParser::startDocument() {
  level_ = deepestLevel_ = nesting_ = deepestNesting_ = references_ = 0;
  measured_ = nullptr;
  const XMLReader *reader = getScanner()->getReaderMgr()->getCurrentReader();
  detected_ = reader != nullptr && reader->getEncodingStr() != nullptr ? reader->getEncodingStr() : u"";
  SafeParser::startDocument();
}

void MeasuringParser::endDocument() {
  SafeParser::endDocument();
  if (level_ == 0) measured_ = getDocument();
}

// The base parser ends an empty element itself, through endElement.
void MeasuringParser::startElement(const XMLElementDecl &decl, const unsigned int urlId, const XMLCh *const prefix,
                                   const RefVectorOf<XMLAttr> &attributes, const XMLSize_t attributeCount,
                                   const bool isEmpty, const bool isRoot) {
  Enter(level_, deepestLevel_);
  NormalizeTokens(attributes, attributeCount);
  // An element inside an entity reference node ends inside it too, so
  // endElement sees the same count of open references.
  if (references_ == 0) Enter(nesting_, deepestNesting_);
  SafeParser::startElement(decl, urlId, prefix, attributes, attributeCount, isEmpty, isRoot);
}

void MeasuringParser::endElement(const XMLElementDecl &decl, const unsigned int urlId, const bool isRoot,
                                 const XMLCh *const prefix) {
  SafeParser::endElement(decl, urlId, isRoot, prefix);
  --level_;
  if (references_ == 0) --nesting_;
}

// Only references that become nodes of the tree add a level; what they
// contain is written as a reference, so it adds no nesting.
void MeasuringParser::startEntityReference(const XMLEntityDecl &decl) {
  SafeParser::startEntityReference(decl);
  if (!getCreateEntityReferenceNodes()) return;
  Enter(level_, deepestLevel_);
  ++references_;
}

void MeasuringParser::endEntityReference(const XMLEntityDecl &decl) {
  SafeParser::endEntityReference(decl);
  if (!getCreateEntityReferenceNodes()) return;
  --level_;
  --references_;
}

// A text in UTF-16 keeps, as the encoding it was read in, the byte order
// its byte-order mark gave (the parser replaces it by the declared name);
// the writer keeps that order. The declared name stays the document's
// encoding.
void MeasuringParser::XMLDecl(const XMLCh *const version, const XMLCh *const encoding,
                              const XMLCh *const standalone, const XMLCh *const actualEncoding) {
  SafeParser::XMLDecl(version, encoding, standalone, actualEncoding);
  auto *document = dynamic_cast<DOMDocumentImpl *>(getDocument());
  const bool utf16 = detected_.compare(0, 6, u"UTF-16") == 0 && actualEncoding != nullptr &&
                     XMLString::startsWithI(actualEncoding, u"UTF-16");
  if (document != nullptr && utf16) document->setInputEncoding(detected_.c_str());
}

// ---- The internal subset ----------------------------------------------------

void MeasuringParser::doctypeDecl(const DTDElementDecl &decl, const XMLCh *const publicId,
                                  const XMLCh *const systemId, const bool hasIntSubset, const bool hasExtSubset) {
  subset_.Reset();
  SafeParser::doctypeDecl(decl, publicId, systemId, hasIntSubset, hasExtSubset);
}

void MeasuringParser::startIntSubset() {
  SafeParser::startIntSubset();
  subset_.Open();
}

void MeasuringParser::endIntSubset() {
  subset_.Close();
  // The base parser gives the document type what it collected here.
  fInternalSubset.set(subset_.Text().c_str());
  SafeParser::endIntSubset();
  subset_.Reset();
}

void MeasuringParser::elementDecl(const DTDElementDecl &decl, const bool isIgnored) {
  SafeParser::elementDecl(decl, isIgnored);
  if (!isIgnored) subset_.Element(decl);
}

void MeasuringParser::startAttList(const DTDElementDecl &decl) {
  SafeParser::startAttList(decl);
  subset_.StartAttributes(decl);
}

void MeasuringParser::attDef(const DTDElementDecl &element, const DTDAttDef &def, const bool ignoring) {
  SafeParser::attDef(element, def, ignoring);
  if (!ignoring) subset_.Attribute(def);
}

void MeasuringParser::endAttList(const DTDElementDecl &decl) {
  SafeParser::endAttList(decl);
  subset_.EndAttributes();
}

void MeasuringParser::entityDecl(const DTDEntityDecl &decl, const bool isPEDecl, const bool isIgnored) {
  SafeParser::entityDecl(decl, isPEDecl, isIgnored);
  // The parser ignores declarations of the predefined entities; they are
  // kept all the same, as the document has them.
  static const char16_t *const kPredefined[] = {u"amp", u"lt", u"gt", u"quot", u"apos"};
  bool predefined = false;
  for (const char16_t *name : kPredefined) predefined = predefined || XMLString::equals(decl.getName(), name);
  if (!isIgnored || (predefined && !isPEDecl)) subset_.Entity(decl, isPEDecl);
}

void MeasuringParser::notationDecl(const XMLNotationDecl &decl, const bool isIgnored) {
  SafeParser::notationDecl(decl, isIgnored);
  if (!isIgnored) subset_.Notation(decl);
}

void MeasuringParser::doctypeComment(const XMLCh *const comment) {
  SafeParser::doctypeComment(comment);
  subset_.Comment(comment);
}

void MeasuringParser::doctypePI(const XMLCh *const target, const XMLCh *const data) {
  SafeParser::doctypePI(target, data);
  subset_.Instruction(target, data);
}

void MeasuringParser::doctypeWhitespace(const XMLCh *const chars, const XMLSize_t length) {
  SafeParser::doctypeWhitespace(chars, length);
  subset_.Space(chars, length);
}

}  // namespace dz
