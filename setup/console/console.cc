/*
 * Emulates a PC text display and keyboard on top of a backend. Direct text goes into the memory
 * chosen by the setup state, while console output goes through teletype at the cursor into the
 * memory chosen by the video mode. Asking for a key hands the shown memory and the cursor to the
 * backend, whose keystroke or end of input travels back to the caller.
 */
#include "setup/console/console.h"

#include <algorithm>

namespace setup::console {

namespace {

struct KeyTableRow {
  std::uint8_t scan;
  std::uint8_t code;
};

// Searched from the top; the closing row (scan code 0) answers every other extended key.
constexpr KeyTableRow kKeyTable[] = {
    {72, 30},  {80, 31},   {75, 29},   {77, 28},  {71, 200}, {79, 201},  {73, 202},
    {81, 203}, {119, 204}, {117, 205}, {82, 206}, {83, 207}, {115, 209}, {116, 208},
    {59, 210}, {60, 211},  {61, 212},  {62, 213}, {63, 214}, {64, 215},  {65, 216},
    {66, 217}, {67, 218},  {68, 219},  {0, 255},
};

constexpr char kBell = 0x07;
constexpr char kBackspace = 0x08;
constexpr char kTab = 0x09;
constexpr char kLineFeed = 0x0A;
constexpr char kCarriageReturn = 0x0D;
constexpr int kTabWidth = 8;
constexpr int kBlankRowWidth = 78;

}  // namespace

void DisplayMemory::clear() {
  // Each cell takes two bytes, the character and then its attribute.
  for (int i = 0; i < kSize; i += 2) {
    bytes_[i] = ' ';
    bytes_[i + 1] = kFillAttribute;
  }
}

void DisplayMemory::set(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  store(offset(row, column), character);
  store(offset(row, column) + 1, attribute);
}

void DisplayMemory::store(int at, std::uint8_t byte) {
  // Writes outside the memory are dropped, so put_text may run past the last cell; text too long
  // for its row goes on in the next one.
  if (at >= 0 && at < kSize) bytes_[at] = byte;
}

void DisplayMemory::scroll_up() {
  // The ranges overlap, but a forward copy is correct because the destination lies before the
  // source.
  std::copy(bytes_.begin() + kColumns * 2, bytes_.end(), bytes_.begin());
  for (int column = 0; column < kColumns; ++column) set(kRows - 1, column, ' ', kFillAttribute);
}

std::string DisplayMemory::row_text(int row) const {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    text.push_back(static_cast<char>(character(row, column)));
  }
  return text;
}

std::string DisplayMemory::text() const {
  std::string all;
  for (int row = 0; row < kRows; ++row) {
    std::string line = row_text(row);
    // For a row of spaces the search returns npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    all += line;
    if (row + 1 < kRows) all.push_back('\n');
  }
  return all;
}

std::uint8_t extended_key_code(std::uint8_t scan) {
  for (const KeyTableRow& row : kKeyTable) {
    // The closing row must stay last, as it matches any scan code: 72 gives 30, while an unlisted
    // 84 falls through to 255.
    if (row.scan == scan || row.scan == 0) return row.code;
  }
  return 255;
}

Console::Console(Backend& backend, const SetupState& state)
    : backend_(backend), state_(state), video_mode_(backend.initial_video_mode()) {}

// Follows the setup state and not the video mode, so direct text shows only while the two agree.
DisplayMemory& Console::drawing_memory() { return state_.is_monochrome ? monochrome_ : colour_; }

const DisplayMemory& Console::shown_memory() const {
  return video_mode_ == kMonochromeVideoMode ? monochrome_ : colour_;
}

DisplayMemory& Console::shown_memory_for_output() {
  return video_mode_ == kMonochromeVideoMode ? monochrome_ : colour_;
}

void Console::put_text(std::string_view text, int row, int column, int attribute) {
  DisplayMemory& memory = drawing_memory();
  int at = DisplayMemory::offset(row, column);
  for (char c : text) {
    memory.store(at, static_cast<std::uint8_t>(c));
    memory.store(at + 1, static_cast<std::uint8_t>(attribute));
    at += 2;
  }
}

void Console::clear_screen() { shown_memory_for_output().clear(); }

void Console::set_cursor(int row, int column) {
  // teletype uses the cursor without a check of its own and relies on it staying inside the
  // screen.
  cursor_ = {std::clamp(row, 0, kRows - 1), std::clamp(column, 0, kColumns - 1)};
}

int Console::set_video_mode(int mode) {
  // A refused mode returns 0 and leaves the mode, memory and cursor as they were.
  if (mode < 0 || mode > kHighestVideoMode) return 0;
  // Must be set before the clear, which picks the memory by the mode. Setting the current mode
  // again also clears the screen.
  video_mode_ = mode;
  shown_memory_for_output().clear();
  cursor_ = {};
  return 1;
}

UntilEnd<Keystroke> Console::next_keystroke() {
  Display display{shown_memory(), video_mode_ == kMonochromeVideoMode, cursor_};
  return backend_.next_keystroke(display);
}

UntilEnd<std::uint8_t> Console::read_key() {
  UntilEnd<Keystroke> next = next_keystroke();
  if (const InputEnd* end = std::get_if<InputEnd>(&next)) return *end;
  Keystroke key = std::get<Keystroke>(next);
  // ASCII 0 marks an extended key, which is turned into a single byte by the table.
  if (key.ascii != 0) return key.ascii;
  return extended_key_code(key.scan);
}

UntilEnd<std::uint8_t> Console::read_key_no_echo() {
  // An extended key takes two calls: the first returns 0 and the next returns the raw scan code,
  // without asking the backend. Up arrow thus gives 0 and then 72, where read_key gives 30.
  if (pending_scan_) {
    std::uint8_t scan = *pending_scan_;
    pending_scan_.reset();
    return scan;
  }
  UntilEnd<Keystroke> next = next_keystroke();
  if (const InputEnd* end = std::get_if<InputEnd>(&next)) return *end;
  Keystroke key = std::get<Keystroke>(next);
  if (key.ascii == 0) pending_scan_ = key.scan;
  return key.ascii;
}

// Character output as the console device does it: at the cursor, keeping the cell's attribute,
// with the cursor moving on, wrapping and scrolling at the bottom.
void Console::teletype(std::uint8_t c) {
  DisplayMemory& memory = shown_memory_for_output();
  auto line_feed = [&] {
    if (cursor_.row == kRows - 1) {
      memory.scroll_up();
    } else {
      ++cursor_.row;
    }
  };
  switch (c) {
    case kBell:
      backend_.beep();
      return;
    case kBackspace:
      // Only moves the cursor: the character stays, and column 0 is the limit.
      if (cursor_.column > 0) --cursor_.column;
      return;
    case kCarriageReturn:
      cursor_.column = 0;
      return;
    case kLineFeed:
      line_feed();
      return;
    default:
      break;
  }
  memory.set(cursor_.row, cursor_.column, c, memory.attribute(cursor_.row, cursor_.column));
  // Wraps as soon as the last column is filled, so the column is always valid for the next
  // character.
  if (++cursor_.column == kColumns) {
    cursor_.column = 0;
    line_feed();
  }
}

void Console::console_write(std::string_view text) {
  for (char c : text) {
    if (c == kLineFeed) {
      teletype(kCarriageReturn);
      teletype(kLineFeed);
    } else if (c == kTab) {
      // Writes at least one space: from column 5 it writes three, and from column 8 it writes
      // eight, up to 16. A wrap to column 0 also ends the loop.
      do {
        teletype(' ');
      } while (cursor_.column % kTabWidth != 0);
    } else {
      teletype(static_cast<std::uint8_t>(c));
    }
  }
}

void Console::console_put(char c) { console_write(std::string_view(&c, 1)); }

// Skips the translation in console_write: a line feed keeps the column, and a tab is stored as a
// character.
void Console::console_put_direct(char c) { teletype(static_cast<std::uint8_t>(c)); }

void Console::blank_row(int row) {
  put_text(std::string(kBlankRowWidth, ' '), row, 0, state_.roles.attr_normal);
}

std::optional<InputEnd> Console::wait_any_key() {
  put_text("Press any key to continue. . .", 24, 0, state_.roles.attr_title);
  UntilEnd<std::uint8_t> key = read_key_no_echo();
  // At the end of input the prompt stays on the screen; the row is blanked only after a key.
  if (const InputEnd* end = std::get_if<InputEnd>(&key)) return *end;
  blank_row(24);
  return std::nullopt;
}

}  // namespace setup::console
