#include "xpath/engine.h"

#include <atomic>
#include <mutex>

#include <xalanc/Include/XalanMemoryManagement.hpp>
#include <xalanc/XPath/XPathEvaluator.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "registry/lifecycle.h"
#include "xpath/documentview.h"

namespace dz {

namespace {

std::mutex gStartLock;
std::atomic<bool> gRunning{false};

void StopXPathEngine() {
  DropAllViews();  // views are Xalan objects: they go before Xalan does
  if (!gRunning.exchange(false)) return;
  try {
    xalanc::XPathEvaluator::terminate();
  } catch (...) {
  }
  xercesc::XMLPlatformUtils::Terminate();
}

// Registered while the library loads (one thread), so that the engine is
// stopped before the XML runtime goes away.
struct Registration {
  Registration() { AtShutdown(StopXPathEngine); }
} gRegistration;

}  // namespace

void StartXPathEngine() {
  if (gRunning.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(gStartLock);
  if (gRunning.load(std::memory_order_relaxed)) return;
  xercesc::XMLPlatformUtils::Initialize();
  try {
    xalanc::XPathEvaluator::initialize(xalanc::XalanMemMgrs::getDefaultXercesMemMgr());
  } catch (...) {
    xercesc::XMLPlatformUtils::Terminate();
    throw;
  }
  gRunning.store(true, std::memory_order_release);
}

}  // namespace dz
