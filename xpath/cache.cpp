#include "xpath/cache.h"

#include <list>
#include <mutex>
#include <unordered_map>

#include "xpath/parser.h"

namespace dz::xpath {

namespace {

constexpr size_t kCapacity = 256;

struct Cache {
  std::mutex lock;
  // Most recently used first; the map points into the list.
  std::list<std::pair<std::u16string, std::shared_ptr<const Expression>>> entries;
  std::unordered_map<std::u16string, decltype(entries)::iterator> index;
};

// Made on first use and never destroyed, so that it outlives every caller.
Cache &TheCache() {
  static Cache *cache = new Cache;
  return *cache;
}

}  // namespace

std::shared_ptr<const Expression> CompiledExpression(const std::u16string &text) {
  Cache &cache = TheCache();
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    auto it = cache.index.find(text);
    if (it != cache.index.end()) {
      cache.entries.splice(cache.entries.begin(), cache.entries, it->second);
      return it->second->second;
    }
  }
  auto compiled = std::make_shared<const Expression>(Compile(text));  // outside the lock
  std::lock_guard<std::mutex> hold(cache.lock);
  if (cache.index.count(text) == 0) {
    cache.entries.emplace_front(text, compiled);
    cache.index.emplace(text, cache.entries.begin());
    if (cache.entries.size() > kCapacity) {
      cache.index.erase(cache.entries.back().first);
      cache.entries.pop_back();
    }
  }
  return compiled;
}

}  // namespace dz::xpath
