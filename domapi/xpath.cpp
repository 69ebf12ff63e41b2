// XPath: evaluation from a context node to the first selected node or to all
// selected nodes.
//
// The context handle names a node, or a session, which stands for its
// document element. A document node evaluates from itself. What cannot be a
// context, and what a document without an element selects, is the engine's
// to say (xpath/select.h).
#include <vector>

#include "domapi/frame.h"
#include "xpath/error.h"
#include "xpath/select.h"

using namespace dz;

namespace {

void StoreMessage(const std::string &utf8, HostString *out) {
  try {
    OutText(out, xpath::Utf16(utf8).c_str());
  } catch (...) {
  }
}

// Evaluates the expression from the context handle (a node, or a session
// standing for its document's element) and passes the selected nodes, in
// document order, to `use`. Returns 0, or the status of the failure, with its
// text stored in *errorText for DZ_XPATH_ERROR, DZ_XPATH_SYNTAX and
// DZ_XPATH_NOT_NODES.
template <class Use>
int32_t Evaluate(uint64_t handle, HostString *expression, HostString *errorText, Use use) noexcept {
  try {
    Resolved r = Registry().Lookup(handle);
    const DOMNode *document = nullptr, *context = nullptr;
    if (r.kind == Kind::Session) {
      document = static_cast<Session *>(r.object)->Document();
    } else if (r.kind == Kind::Node) {
      context = static_cast<const DOMNode *>(r.object);
      document = DocumentOf(context);
    } else {
      return DZ_XPATH_BAD_CONTEXT;
    }
    use(xpath::Select(document, context, InText(expression)));
    return 0;
  } catch (const xpath::Error &e) {
    StoreMessage(e.message, errorText);
    return e.status;
  } catch (...) {
    return DZ_E_FAILURE;
  }
}

struct HostFailure {};

}  // namespace

// node: the first selected node's handle, all bits set when nothing is
// selected, 0 on failure; found: 1 or 0, written only on success.
DZ_EXPORT int32_t XPathEvaluateContextToNode(uint64_t context, HostString *expression, uint64_t *node, int32_t *found,
                                             HostString *errorText) {
  if (node == nullptr || found == nullptr || errorText == nullptr) return DZ_E_FAILURE;
  *node = 0;
  DisposeHostOutput(errorText);
  uint64_t result = 0;
  int32_t status = Evaluate(context, expression, errorText, [&](const std::vector<xpath::Node> &selected) {
    result = selected.empty() ? ~uint64_t{0} : HandOut(selected.front());
  });
  if (status != 0) return status;
  *node = result;
  *found = result != ~uint64_t{0} ? 1 : 0;
  return 0;
}

// nodes: one new handle per selected node, in document order; emptied (not
// freed) on failure.
DZ_EXPORT int32_t XPathEvaluateContextToNodeArray(uint64_t context, HostString *expression, HostArray *nodes,
                                                  HostString *errorText) {
  if (nodes == nullptr || errorText == nullptr) return DZ_E_FAILURE;
  DisposeHostOutput(errorText);
  int32_t status = Evaluate(context, expression, errorText, [&](const std::vector<xpath::Node> &selected) {
    if (OutNodes(nodes, selected) != 0) throw HostFailure{};
  });
  if (status != 0) EmptyHostArray(nodes);
  return status;
}
