#include "docio/writer.h"

#include <vector>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMLSSerializerFilter.hpp>
#include <xercesc/dom/impl/DOMLSSerializerImpl.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLDOMMsg.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace dz {

using namespace xercesc;

namespace {

constexpr XMLCh kEnd[] = u"]]>";

class SplittingWriter : public DOMLSSerializerImpl {
 public:
  SplittingWriter() : DOMLSSerializerImpl(XMLPlatformUtils::fgMemoryManager), sections_(*this) {
    fFilter = &sections_;
  }

 private:
  // Shown every CDATA section before the writer writes it; writes those that
  // hold "]]>" itself and has the writer skip them.
  class Sections : public DOMLSSerializerFilter {
   public:
    explicit Sections(SplittingWriter &writer) : writer_(writer) {}
    FilterAction acceptNode(const DOMNode *node) const override {
      return writer_.WroteSplit(node) ? FILTER_REJECT : FILTER_ACCEPT;
    }
    ShowType getWhatToShow() const override { return DOMNodeFilter::SHOW_CDATA_SECTION; }

   private:
    SplittingWriter &writer_;
  };

  // Writes `node` as consecutive sections, each "]]>" of its data split
  // after the "]]"; false (nothing written) when its data holds no "]]>".
  bool WroteSplit(const DOMNode *node) {
    const XMLCh *data = node->getNodeValue();
    if (data == nullptr || XMLString::patternMatch(data, kEnd) == -1) return false;
    // The writer reports a split section as a warning; so does this one.
    reportError(node, DOMError::DOM_SEVERITY_WARNING, XMLDOMMsg::Writer_NestedCDATA);
    std::vector<XMLCh> section;
    const XMLCh *start = data;
    for (const XMLCh *at = data; *at != 0; ++at) {
      if (at[0] != u']' || at[1] != u']' || at[2] != u'>') continue;
      WriteSection(node, section, start, at + 2);
      start = at + 2;
    }
    WriteSection(node, section, start, start + XMLString::stringLen(start));
    return true;
  }

  // One section of the characters [from, to), never empty here; characters
  // the output encoding lacks become references, as the writer does it.
  void WriteSection(const DOMNode *node, std::vector<XMLCh> &buffer, const XMLCh *from, const XMLCh *to) {
    buffer.assign(from, to);
    buffer.push_back(0);
    procUnrepCharInCdataSection(buffer.data(), node);
  }

  Sections sections_;
};

}  // namespace

Writer MakeWriter(bool pretty) {
  Writer writer(new SplittingWriter);
  if (pretty) {
    DOMConfiguration *config = writer->getDomConfig();
    if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
      config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    // Indentation only: no blank lines of the writer's own between children.
    if (config->canSetParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false))
      config->setParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false);
  }
  return writer;
}

}  // namespace dz
