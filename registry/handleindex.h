// The registry's index from object keys to handle numbers: open addressing
// with linear probing in one flat array, so that a look-up touches one or two
// cache lines and an entry costs no block of its own. The table is at most
// four fifths full and doubles when it would be fuller; a removal shifts the
// entries behind it back, so no deleted markers accumulate. Key 0 marks an
// empty slot and is never stored. Not thread-safe: the registry's mutex
// guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dz {

class HandleIndex {
 public:
  // The handle stored for `key`, or 0.
  uint64_t Find(uintptr_t key) const {
    if (count_ == 0) return 0;
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      const Slot &s = slots_[i];
      if (s.key == key) return s.handle;
      if (s.key == 0) return 0;
    }
  }

  // Stores key -> handle for a key that is not stored. Throws std::bad_alloc
  // when the table cannot grow, with nothing changed.
  void Insert(uintptr_t key, uint64_t handle) {
    if ((count_ + 1) * 5 > slots_.size() * 4) Grow();
    size_t i = Home(key);
    while (slots_[i].key != 0) i = (i + 1) & mask_;
    slots_[i] = Slot{key, handle};
    ++count_;
  }

  // Removes the key; false when it is not stored.
  bool Erase(uintptr_t key) {
    if (count_ == 0) return false;
    size_t hole = Home(key);
    while (slots_[hole].key != key) {
      if (slots_[hole].key == 0) return false;
      hole = (hole + 1) & mask_;
    }
    // Entries after the hole, up to the next empty slot, move into it when
    // their home slot does not lie after the hole (seen cyclically).
    for (size_t j = (hole + 1) & mask_; slots_[j].key != 0; j = (j + 1) & mask_) {
      const size_t home = Home(slots_[j].key);
      if (((j - home) & mask_) >= ((j - hole) & mask_)) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole] = Slot{};
    --count_;
    return true;
  }

  size_t size() const { return count_; }

  void Clear() {
    std::vector<Slot>().swap(slots_);
    mask_ = 0;
    count_ = 0;
  }

 private:
  struct Slot {
    uintptr_t key = 0;
    uint64_t handle = 0;
  };

  // Keys are object addresses: the alignment bits go, and higher bits are
  // folded in so that addresses a power of two apart still spread. Objects
  // made one after another (the nodes of a document) land in neighbouring
  // slots, so registering or closing them in document order stays within a
  // few cache lines.
  static size_t Mix(uintptr_t key) { return static_cast<size_t>((key >> 4) ^ (key >> 19) ^ (key >> 37)); }
  size_t Home(uintptr_t key) const { return Mix(key) & mask_; }

  void Grow() {
    std::vector<Slot> bigger(slots_.empty() ? 64 : slots_.size() * 2);  // the only step that can fail
    const size_t mask = bigger.size() - 1;
    for (const Slot &s : slots_) {
      if (s.key == 0) continue;
      size_t i = Mix(s.key) & mask;
      while (bigger[i].key != 0) i = (i + 1) & mask;
      bigger[i] = s;
    }
    slots_.swap(bigger);
    mask_ = mask;
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace dz
