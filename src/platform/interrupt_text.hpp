// The bytes an interrupt handler writes on its way out, for both platform layers. They are kept
// in two buffers, so that a new text never rewrites the one a handler may be reading.
#pragma once

#include <atomic>
#include <string_view>

#include "common/text_builder.hpp"
#include "platform/platform.hpp"

namespace refcif::platform {

class InterruptText {
 public:
  static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

  // Copies the bytes (up to INTERRUPT_TEXT_CAPACITY); empty for none.
  void set(std::string_view bytes) {
    if (bytes.empty()) {
      index_.store(-1);
      return;
    }
    const int next = index_.load() == 0 ? 1 : 0;
    texts_[next].clear();
    texts_[next].append(bytes);
    index_.store(next);
  }

  // The text as the handler sees it now; safe in a signal handler.
  std::string_view current() const {
    const int index = index_.load();
    return index < 0 ? std::string_view() : texts_[index].view();
  }

 private:
  TextBuilder<INTERRUPT_TEXT_CAPACITY> texts_[2];
  std::atomic<int> index_{-1};  // -1: none
};

}  // namespace refcif::platform
