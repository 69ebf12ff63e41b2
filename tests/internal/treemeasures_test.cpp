// The measures of a tree taken while parsing it agree with the walks that
// take them from the finished tree.
#include <gtest/gtest.h>

#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>

#include "docio/measuringparser.h"
#include "docio/treemeasures.h"

using namespace dz;
using namespace xercesc;

namespace {

std::string Nest(const std::string &name, int levels, const std::string &inner = "") {
  std::string xml;
  for (int i = 0; i < levels; ++i) xml += "<" + name + ">";
  xml += inner;
  for (int i = 0; i < levels; ++i) xml += "</" + name + ">";
  return xml;
}

const std::string kEntities =
    "<!DOCTYPE r [<!ENTITY deep '" + Nest("e", 6, "t") + "'><!ENTITY flat 'x'><!ENTITY outer '<o>&deep;</o>'>]>";

// What a walk of the parsed tree finds, and the parser's own measures.
TEST(TreeMeasures, ParserAgreesWithTheWalks) {
  const std::string cases[] = {
      "<r/>",
      "<r a='1'>text</r>",
      "<!-- before --><r><a/><b/><?pi x?></r><!-- after -->",
      "<r>" + Nest("c", 5) + "<x/>" + Nest("d", 9, "t") + "<y/></r>",
      "<r>" + Nest("c", 12, "<![CDATA[x]]>") + "</r>",
      "<r><a/><a/>" + Nest("a", 3) + "<a><!-- c --></a></r>",
      kEntities + "<r>&flat;</r>",
      kEntities + "<r>&deep;</r>",
      kEntities + "<r><a>&deep;</a>" + Nest("b", 2) + "</r>",
      kEntities + "<r>&outer;<z>&outer;&deep;</z></r>",
      kEntities + "<r>" + Nest("m", 10) + "&outer;</r>",
  };
  for (bool references : {false, true}) {
    for (const std::string &xml : cases) {
      MeasuringParser parser;
      parser.setCreateEntityReferenceNodes(references);
      MemBufInputSource source(reinterpret_cast<const XMLByte *>(xml.data()), xml.size(), "measures", false);
      parser.parse(source);
      ASSERT_EQ(parser.getErrorCount(), 0u) << xml;
      DOMDocument *document = parser.getDocument();
      MeasuringParser::Measures measures{};
      ASSERT_TRUE(parser.MeasuresOf(document, measures)) << xml;
      const size_t depth = SubtreeDepth(document, 1000);
      // The parser's depth may count one level of text that is not there.
      EXPECT_GE(measures.depth, depth) << xml << " references " << references;
      EXPECT_LE(measures.depth, depth + 1) << xml << " references " << references;
      EXPECT_EQ(measures.nesting, ElementNesting(document, 1000)) << xml << " references " << references;
      EXPECT_FALSE(parser.MeasuresOf(nullptr, measures));
    }
  }
}

// A parse that ends in a fatal error leaves no measures for what it built.
TEST(TreeMeasures, AnUnfinishedParseHasNone) {
  MeasuringParser parser;
  const std::string good = "<r><a/></r>", bad = "<r><a></r>";
  MemBufInputSource first(reinterpret_cast<const XMLByte *>(good.data()), good.size(), "good", false);
  parser.parse(first);
  MeasuringParser::Measures measures{};
  ASSERT_TRUE(parser.MeasuresOf(parser.getDocument(), measures));
  MemBufInputSource second(reinterpret_cast<const XMLByte *>(bad.data()), bad.size(), "bad", false);
  parser.parse(second);
  EXPECT_GT(parser.getErrorCount(), 0u);
  EXPECT_FALSE(parser.MeasuresOf(parser.getDocument(), measures));
}

// Limits cut the walks short.
TEST(TreeMeasures, WalksStopAtTheirLimit) {
  MeasuringParser parser;
  const std::string xml = Nest("c", 40, "t");
  MemBufInputSource source(reinterpret_cast<const XMLByte *>(xml.data()), xml.size(), "limit", false);
  parser.parse(source);
  DOMDocument *document = parser.getDocument();
  EXPECT_EQ(SubtreeDepth(document, 1000), 41u);
  EXPECT_EQ(ElementNesting(document, 1000), 40u);
  EXPECT_EQ(ElementNesting(document, 7), 7u);
  EXPECT_EQ(ElementNesting(document->getDocumentElement()->getFirstChild(), 1000), 39u);
}

}  // namespace
