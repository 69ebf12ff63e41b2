// The registry's flat index against a reference map, through long random runs
// of insertions and removals (removal shifts entries back, the delicate part).
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "registry/handleindex.h"

namespace {

// Keys drawn from `range` values (a small range makes long clusters), spaced
// like object addresses.
void RandomRun(uint64_t seed, uintptr_t range, int steps) {
  dz::HandleIndex index;
  std::unordered_map<uintptr_t, uint64_t> reference;
  std::mt19937_64 random(seed);
  uint64_t next = 1;
  for (int step = 0; step < steps; ++step) {
    const uintptr_t key = 0x1000 + (random() % range) * 64;
    if (reference.count(key) != 0) {
      ASSERT_TRUE(index.Erase(key));
      reference.erase(key);
    } else if (random() % 3 != 0) {
      index.Insert(key, next);
      reference[key] = next++;
    } else {
      ASSERT_FALSE(index.Erase(key));
    }
    ASSERT_EQ(index.size(), reference.size());
    // The key just touched, and every key once in a while.
    ASSERT_EQ(index.Find(key), reference.count(key) != 0 ? reference[key] : 0);
    if (step % 4999 == 0) {
      for (const auto &[k, handle] : reference) ASSERT_EQ(index.Find(k), handle);
    }
    if (step % 997 == 0) {
      for (int n = 0; n < 2000; ++n) {
        const uintptr_t probe = 0x1000 + (random() % range) * 64;
        auto it = reference.find(probe);
        ASSERT_EQ(index.Find(probe), it == reference.end() ? 0 : it->second) << "step " << step;
      }
    }
  }
}

TEST(HandleIndex, AgreesWithAMapThroughRandomChanges) {
  RandomRun(1, 50, 20000);      // tiny table, long clusters
  RandomRun(2, 5000, 60000);    // growth, and use going up and down
  RandomRun(3, 200000, 200000);
}

TEST(HandleIndex, ClearEmptiesAndStaysUsable) {
  dz::HandleIndex index;
  for (uintptr_t k = 1; k <= 1000; ++k) index.Insert(k * 8, k);
  EXPECT_EQ(index.Find(8 * 500), 500u);
  index.Clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.Find(8 * 500), 0u);
  EXPECT_FALSE(index.Erase(8 * 500));
  index.Insert(16, 7);
  EXPECT_EQ(index.Find(16), 7u);
}

}  // namespace
