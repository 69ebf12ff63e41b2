// SafeParser: the parser a session loads with, bounded in what it may read and
// in how far entities may expand.
//
//  - It never opens a network connection: an http:, https: or ftp: system
//    identifier reads as unreadable, wherever it appears.
//  - With external loading off (setLoadExternalDTD(false)), nothing outside
//    the document is read: a reference to an external entity of either kind,
//    or an external DTD the validator asks for, is a parse error naming it.
//  - With it on, an external DTD that cannot be read is skipped when the
//    parse does not validate, and stays a parse error when it does.
//  - The text entity references expand to in content, together with every
//    attribute value (where references expand out of sight), may not exceed
//    kAmplification times the size of the input, or kMinBudget characters if
//    that is more; a parse that goes past it is stopped with ExpansionRefused.
//    A document without entities never comes near it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>

namespace dz {

// Thrown out of a parse that went past its expansion budget.
class ExpansionRefused : public std::exception {
 public:
  const char *what() const noexcept override;
};

class SafeParser : public xercesc::XercesDOMParser {
 public:
  static constexpr uint64_t kAmplification = 10;
  static constexpr uint64_t kMinBudget = 10000000;

  SafeParser();

  // Starts the accounting of the next parse, whose own input is `bytes` long.
  void BeginParse(uint64_t bytes);
  // Ends it, however it ended (puts back the setting a skipped DTD changed).
  void EndParse();
  // Whether the last parse refused to read something it referenced (each
  // refusal was reported to the error handler as a fatal error).
  bool Refused() const { return refusals_ != 0; }
  xercesc::InputSource *resolveEntity(xercesc::XMLResourceIdentifier *resource) override;

  void doctypeDecl(const xercesc::DTDElementDecl &decl, const XMLCh *const publicId, const XMLCh *const systemId,
                   const bool hasIntSubset, const bool hasExtSubset) override;
  void endIntSubset() override;
  void docCharacters(const XMLCh *const chars, const XMLSize_t length, const bool cdataSection) override;
  void ignorableWhitespace(const XMLCh *const chars, const XMLSize_t length, const bool cdataSection) override;
  void startElement(const xercesc::XMLElementDecl &decl, const unsigned int urlId, const XMLCh *const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr> &attributes, const XMLSize_t attributeCount,
                    const bool isEmpty, const bool isRoot) override;
  void startEntityReference(const xercesc::XMLEntityDecl &decl) override;
  void endEntityReference(const xercesc::XMLEntityDecl &decl) override;

 private:
  // Counts expanded characters against the budget; throws past it.
  void Spend(uint64_t characters);
  // Reports a refusal at the parser's current place and counts it.
  void Refuse(const xercesc::XMLResourceIdentifier &resource, const char *what, const char *why);
  bool Validating();
  // Before the scanner turns to the external DTD: one the parse does not
  // validate against and that cannot be read is not read at all.
  void SkipUnreadableSubset();

  uint64_t budget_ = kMinBudget;
  uint64_t expanded_ = 0;
  size_t references_ = 0;   // entity references open in content
  size_t refusals_ = 0;
  bool externalSubsetNext_ = false;  // the next resolution is the external DTD
  bool hasExternalSubset_ = false;   // of the DOCTYPE declaration being read
  std::u16string subsetId_;          // its system identifier
  bool subsetSkipped_ = false;       // the scanner was told not to read it
};

}  // namespace dz
