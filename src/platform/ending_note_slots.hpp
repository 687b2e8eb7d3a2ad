// The note an interrupt writes last to the output (set_ending_note), for both platform layers:
// its texts in two slots, so that a new text never rewrites the one a handler may be reading, its
// count apart, and the record put together byte by byte from them, safe in a signal handler.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/text_builder.hpp"
#include "platform/platform.hpp"

namespace refcif::platform {

struct EndingNote {
  Handle handle = NO_HANDLE;
  const WrittenExtent* extent = nullptr;
  TextBuilder<NOTE_TEXT_CAPACITY> before;
  TextBuilder<NOTE_TEXT_CAPACITY> between;
  TextBuilder<NOTE_TEXT_CAPACITY> one;
  TextBuilder<NOTE_TEXT_CAPACITY> many;
  TextBuilder<CONSOLE_TEXT_CAPACITY> console;  // empty: no line
  TextBuilder<NOTE_TEXT_CAPACITY> console_one;
  TextBuilder<NOTE_TEXT_CAPACITY> console_many;
};

// The note's record (its texts, the interrupt's name and the count in decimal), or the console's
// line after it.
struct NoteRecord {
  char text[CONSOLE_TEXT_CAPACITY + 5 * NOTE_TEXT_CAPACITY + 24];
  std::size_t size = 0;

  void put(std::string_view part) {
    for (const char c : part) text[size++] = c;
  }
  void put(std::uint64_t number) {
    char digits[20];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0) text[size++] = digits[--count];
  }
};

class EndingNoteSlots {
 public:
  static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "read in a signal handler");

  void set(Handle handle, const WrittenExtent* extent, const EndingNoteText& text) {
    if (handle == NO_HANDLE || extent == nullptr) {
      index_.store(-1);
      return;
    }
    const int next = index_.load() == 0 ? 1 : 0;
    EndingNote& note = notes_[next];
    note.handle = handle;
    note.extent = extent;
    note.before.clear();
    note.before.append(text.before);
    note.between.clear();
    note.between.append(text.between);
    note.one.clear();
    note.one.append(text.one);
    note.many.clear();
    note.many.append(text.many);
    note.console.clear();
    if (text.console.size() <= CONSOLE_TEXT_CAPACITY) note.console.append(text.console);
    note.console_one.clear();
    note.console_one.append(text.console_one);
    note.console_many.clear();
    note.console_many.append(text.console_many);
    index_.store(next);
  }
  void set_count(std::uint64_t count) { count_.store(count); }

  // The note as the handler sees it now, nullptr for none.
  const EndingNote* current() const {
    const int index = index_.load();
    return index < 0 ? nullptr : &notes_[index];
  }
  void make_record(const EndingNote& note, std::string_view name, NoteRecord& record) const {
    const std::uint64_t count = count_.load();
    record.put(note.before.view());
    record.put(name);
    record.put(note.between.view());
    record.put(count);
    record.put(count == 1 ? note.one.view() : note.many.view());
  }
  // The console's line after the note; empty when the note has none.
  void make_console_line(const EndingNote& note, NoteRecord& record) const {
    if (note.console.view().empty()) return;
    const std::uint64_t count = count_.load();
    record.put(note.console.view());
    record.put(count);
    record.put(count == 1 ? note.console_one.view() : note.console_many.view());
  }

 private:
  EndingNote notes_[2];
  std::atomic<int> index_{-1};  // -1: none
  std::atomic<std::uint64_t> count_{0};
};

}  // namespace refcif::platform
