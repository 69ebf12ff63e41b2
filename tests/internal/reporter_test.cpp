// The error reporter: parse message lines exactly as the host receives them,
// and the last serializer error with its severity.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "docio/errorreporter.h"
#include "registry/session.h"
#include "support.h"

using namespace dz;
using xercesc::DOMError;
using xercesc::SAXParseException;

namespace {

// The text of the collected lines, or an empty string while the reporter holds no message block.
std::string Collected(const DOMTreeErrorReporter &reporter) {
  return reporter.fParseMessages == nullptr ? std::string() : QxStringText(reporter.fParseMessages);
}

// A parse exception at the given line and column, with empty public and system identifiers.
SAXParseException At(const XMLCh *message, XMLFileLoc line, XMLFileLoc column) {
  return SAXParseException(message, u"", u"", line, column);
}

class Reporter : public ::testing::Test {
 protected:
  int64_t liveBefore_ = 0;
  // The count of live host blocks is taken before each test and must be back to it afterwards. Any
  // block a reporter keeps or loses therefore fails the test.
  void SetUp() override { liveBefore_ = QxLiveHandles(); }
  void TearDown() override { EXPECT_EQ(QxLiveHandles(), liveBefore_) << "host blocks leaked"; }
};

TEST_F(Reporter, ErrorsAndFatalErrorsAppendOneLineEachInOrder) {
  DOMTreeErrorReporter reporter;
  EXPECT_EQ(reporter.fParseMessages, nullptr);
  reporter.error(At(u"first problem", 3, 7));
  // Each error or fatal error adds one line: line and column in decimal, two spaces before
  // Message, and CR LF at the end. Warnings add none.
  EXPECT_EQ(Collected(reporter), "Line 3, Column 7,  Message: first problem\r\n");
  reporter.warning(At(u"ignored", 4, 1));
  reporter.fatalError(At(u"second \u00e9", 12, 345));
  EXPECT_EQ(Collected(reporter),
            "Line 3, Column 7,  Message: first problem\r\n"
            "Line 12, Column 345,  Message: second \xC3\xA9\r\n");
  // The message is stored as UTF-8, so é becomes the two bytes C3 A9. The block is 4 bytes longer
  // than the text it yields.
  EXPECT_EQ(MmHdlBytes(reporter.fParseMessages), 4 + Collected(reporter).size());
}

TEST_F(Reporter, NumbersAreWrittenInFullWithoutPadding) {
  DOMTreeErrorReporter reporter;
  // 4294967296 does not fit in 32 bits yet comes out in full, so line and column are written from
  // 64-bit values without padding or truncation.
  reporter.error(At(u"", 0, 4294967296ULL));
  reporter.error(At(u"m", 1234567890, 1));
  EXPECT_EQ(Collected(reporter),
            "Line 0, Column 4294967296,  Message: \r\n"
            "Line 1234567890, Column 1,  Message: m\r\n");
}

TEST_F(Reporter, WarningsAloneCollectNothing) {
  DOMTreeErrorReporter reporter;
  reporter.warning(At(u"w1", 1, 1));
  reporter.warning(At(u"w2", 2, 2));
  // Neither warnings nor resetErrors create a message block, so the block stays null.
  reporter.resetErrors();
  EXPECT_EQ(reporter.fParseMessages, nullptr);
}

TEST_F(Reporter, ALineTheHostCannotStoreIsDropped) {
  DOMTreeErrorReporter reporter;
  // With QxFailAfter(1) in effect, the first line is lost and no block is left behind. The next
  // error starts a block afresh, and a failed append to it keeps the text already there, with no
  // misuse recorded.
  QxFailAfter(1);
  reporter.error(At(u"lost", 1, 1));
  EXPECT_EQ(reporter.fParseMessages, nullptr);
  reporter.error(At(u"kept", 2, 2));
  QxFailAfter(1);
  reporter.fatalError(At(u"lost too", 3, 3));
  EXPECT_EQ(Collected(reporter), "Line 2, Column 2,  Message: kept\r\n");
  EXPECT_EQ(QxMisuseCount(), 0) << QxLastMisuse();
}

TEST_F(Reporter, TakingTheLinesHandsThemOverAndStartsAfresh) {
  DOMTreeErrorReporter reporter;
  reporter.error(At(u"one", 1, 2));
  th::Str out("previous text");
  // Taking the lines replaces whatever text out held and leaves the reporter with no block, so
  // later errors start a new one.
  reporter.TakeParseMessages(&out);
  EXPECT_EQ(out.text(), "Line 1, Column 2,  Message: one\r\n");
  EXPECT_EQ(reporter.fParseMessages, nullptr);

  reporter.error(At(u"left over", 5, 5));
  reporter.ResetParseMessages();
  EXPECT_EQ(reporter.fParseMessages, nullptr);
  // After ResetParseMessages there is nothing to take. out then receives empty text in a 4-byte
  // block instead of keeping its previous lines.
  reporter.TakeParseMessages(&out);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(MmHdlBytes(out.get()), 4u);
}

// Destroying the reporter gives back the text it still holds.
TEST_F(Reporter, DestructionFreesCollectedText) {
  auto reporter = std::make_unique<DOMTreeErrorReporter>();
  reporter->error(At(u"pending", 1, 1));
  // One pending line holds exactly one host block, and destroying the reporter gives it back.
  EXPECT_EQ(QxLiveHandles(), liveBefore_ + 1);
  reporter.reset();
  EXPECT_EQ(QxLiveHandles(), liveBefore_);
}

// A real parse: a validity error (recoverable) and then a fatal error, as two
// lines in the order the parser met them.
TEST_F(Reporter, ParserErrorsArriveAsLinesInOrder) {
  Session session;
  // Validation is forced, so the attribute that the DTD does not declare for the EMPTY element r
  // counts as a recoverable error.
  session.Parser().setValidationScheme(xercesc::XercesDOMParser::Val_Always);
  const char xml[] = "<!DOCTYPE r [<!ELEMENT r EMPTY>]>\n<r undeclared='1'/>\n<after/>";
  // The length leaves out the terminating zero of the literal.
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte *>(xml), sizeof xml - 1, "reporter-test");
  session.Parser().parse(source);
  EXPECT_EQ(session.Parser().getErrorCount(), 2u);
  const std::string text = Collected(session.Reporter());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m,
                               std::regex("Line 2, Column [1-9][0-9]*,  Message: ([^\r\n]+)\r\n"
                                          "Line 3, Column [1-9][0-9]*,  Message: ([^\r\n]+)\r\n")))
      << text;
  // The first message must name the undeclared attribute.
  EXPECT_NE(m[1].str().find("undeclared"), std::string::npos) << m[1];
  // The collected lines are discarded before the session goes away.
  session.Reporter().ResetParseMessages();
}

// A DOM error as the serializer reports it.
class Error : public DOMError {
 public:
  Error(ErrorSeverity severity, const XMLCh *message) : severity_(severity), message_(message) {}
  ErrorSeverity getSeverity() const override { return severity_; }
  const XMLCh *getMessage() const override { return message_; }
  xercesc::DOMLocator *getLocation() const override { return nullptr; }
  void *getRelatedException() const override { return nullptr; }
  const XMLCh *getType() const override { return u""; }
  void *getRelatedData() const override { return nullptr; }

 private:
  ErrorSeverity severity_;
  const XMLCh *message_;
};

TEST_F(Reporter, SerializerErrorsAreStoredWithSeverityZeroOneTwo) {
  const struct {
    DOMError::ErrorSeverity severity;
    int32_t stored;
  } cases[] = {{DOMError::DOM_SEVERITY_WARNING, 0},
               {DOMError::DOM_SEVERITY_ERROR, 1},
               {DOMError::DOM_SEVERITY_FATAL_ERROR, 2}};
  // A fresh reporter for each case. handleError returns false for every severity and stores
  // warning, error and fatal error as 0, 1 and 2, with the message in UTF-8.
  for (const auto &c : cases) {
    DOMTreeErrorReporter reporter;
    EXPECT_FALSE(reporter.handleError(Error(c.severity, u"write failed")));
    EXPECT_EQ(reporter.fLastSeverity, c.stored);
    EXPECT_EQ(reporter.fLastMessage, "write failed");
  }
}

TEST_F(Reporter, TheSecondSerializerErrorReplacesTheFirst) {
  DOMTreeErrorReporter reporter;
  // Each call overwrites the stored severity and message, so the fatal first error is lost. A null
  // message is stored as an empty string.
  EXPECT_FALSE(reporter.handleError(Error(DOMError::DOM_SEVERITY_FATAL_ERROR, u"first")));
  EXPECT_FALSE(reporter.handleError(Error(DOMError::DOM_SEVERITY_WARNING, u"second \u00e9")));
  EXPECT_EQ(reporter.fLastSeverity, 0);
  EXPECT_EQ(reporter.fLastMessage, "second \xC3\xA9");
  EXPECT_FALSE(reporter.handleError(Error(DOMError::DOM_SEVERITY_ERROR, nullptr)));
  EXPECT_EQ(reporter.fLastSeverity, 1);
  EXPECT_EQ(reporter.fLastMessage, "");
}

}  // namespace
