// Running DOM work that recurses once per tree level on trees of any depth.
//
// Xerces serializes, clones, imports, releases and collects the text of a
// subtree by recursion, one call (about 130 bytes of stack) per level, so a
// tree some tens of thousands of levels deep overflows an ordinary thread
// stack. RunWithDeepStack measures the depth of the subtree first, with a
// pointer walk that stops as soon as the tree proves deep, and runs shallow
// work inline at no further cost. Deep work runs on a helper thread whose
// stack is sized for the depth (address space reserved, memory touched only
// as used); the caller waits for it, and an exception thrown by the work is
// thrown again in the caller.
//
// The work must not call the host runtime (locks, host memory): the host may
// find its runtime through a slot of the calling thread that the helper
// thread lacks. Do the host's part before or after, on the calling thread.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include <xercesc/dom/DOMNode.hpp>

#include "docio/treemeasures.h"
#include "docio/keptmeasures.h"

namespace dz {

// Levels of a subtree up to which work runs on the calling thread.
inline constexpr size_t kInlineLevels = 1000;

// Runs `work` on a helper thread with a stack for `levels` levels of
// recursion. Throws std::bad_alloc when no such thread can be made (the tree
// is too deep for any stack the process can reserve); exceptions of `work`
// pass through.
void RunOnDeepStack(size_t levels, const std::function<void()> &work);

// RunOnDeepStack for fn(), returning its result.
template <class F>
auto RunOnDeepStackFor(size_t levels, F &&fn) -> decltype(fn()) {
  if constexpr (std::is_void_v<decltype(fn())>) {
    RunOnDeepStack(levels, [&] { fn(); });
  } else {
    decltype(fn()) result{};
    RunOnDeepStack(levels, [&] { result = fn(); });
    return result;
  }
}

// Runs fn() for the subtree of `root`, on a deep stack when the subtree needs
// it, and returns its result.
template <class F>
auto RunWithDeepStack(const xercesc::DOMNode *root, F &&fn) -> decltype(fn()) {
  if (root == nullptr || SubtreeDepth(root, kInlineLevels + 1) <= kInlineLevels) return fn();
  return RunOnDeepStackFor(SubtreeDepth(root, static_cast<size_t>(-1)), fn);
}

// As RunWithDeepStack, for work that only reads the tree (serializing): the
// depth of a whole document is kept until the document changes
// (docio/keptmeasures.h), taken by the parser that built it or else measured once,
// so that writing an unchanged document needs no walk of it.
template <class F>
auto RunReadingWithDeepStack(const xercesc::DOMNode *root, F &&fn) -> decltype(fn()) {
  if (root == nullptr || root->getNodeType() != xercesc::DOMNode::DOCUMENT_NODE)
    return RunWithDeepStack(root, std::forward<F>(fn));
  const size_t levels =
      KeptMeasure(root, Measure::Depth, [root] { return SubtreeDepth(root, static_cast<size_t>(-2)); });
  if (levels <= kInlineLevels) return fn();
  return RunOnDeepStackFor(levels, fn);
}

}  // namespace dz
