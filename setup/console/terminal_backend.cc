#include "setup/console/terminal_backend.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page_437.h"
#include "platform/interrupt.h"
#include "setup/console/cell_style.h"
#include "setup/console/terminal_keys.h"

namespace setup::console {

namespace {

// How long a key wait lasts before the signal flag is looked at again, and how long ESC waits
// for the rest of a key's sequence.
constexpr int kPollMilliseconds = 100;
constexpr int kEscapeDelayMilliseconds = 100;
// Waits that come back at once this many times in a row mean that input is gone.
constexpr int kQuickFailuresForEnd = 20;

bool has_capability(const char* name) {
  char* text = tigetstr(name);
  return text != nullptr && text != reinterpret_cast<char*>(-1) && *text != '\0';
}

// The words of `text` in lines of at most `width` columns; a longer word is cut.
std::vector<std::string> wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    while (static_cast<int>(line.size()) > width && width > 0) {
      lines.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// What gives the terminal back without curses: the settings from before the start and the
// strings that leave the program's modes, kept ready so that another thread can send them.
struct TerminalReset {
  termios settings{};
  bool have_settings = false;
  std::string leave;  // attributes off, keypad and cursor as normal, off the alternate screen

  void operator()() const {
    if (!leave.empty()) {
      [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, leave.data(), leave.size());
    }
    if (have_settings) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &settings);
  }
};

// A capability's string as it is written straight to the terminal: without its padding
// ("$<50>"), which only curses' own output turns into delays.
std::string capability(const char* name) {
  char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* at = text; *at != '\0'; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      if (const char* end = std::strchr(at, '>')) {
        at = end;
        continue;
      }
    }
    out += *at;
  }
  return out;
}

struct TerminalBackend::Impl {
  SCREEN* screen = nullptr;
  ColourSupport colour = ColourSupport::none;
  bool utf8 = false;
  bool active = false;
  bool needs_redraw = true;
  int quick_failures = 0;
  // SIGTERM, SIGHUP and SIGINT end the key wait.
  std::optional<platform::SignalNote> signals;
  // Terminals without an alternate screen keep what was drawn after the end unless it is cleared.
  bool alternate_screen = false;
  bool drawn = false;
  std::string clear;
  TerminalReset reset;
};

platform::Result<std::unique_ptr<TerminalBackend>> TerminalBackend::start() {
  auto cannot = [](std::string why) { return platform::Error{{}, "terminal", 0, std::move(why)}; };
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    return cannot("VANDRELO needs a terminal: standard input and output must be one");
  }
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend());
  backend->impl_ = std::make_unique<Impl>();
  Impl& impl = *backend->impl_;

  std::setlocale(LC_ALL, "");
  impl.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Taken before curses starts, so that curses keeps its hands off these signals.
  impl.signals.emplace();
  impl.active = true;

  impl.reset.have_settings = ::tcgetattr(STDIN_FILENO, &impl.reset.settings) == 0;
  const char* term = std::getenv("TERM");
  std::string cannot_use =
      std::string("VANDRELO cannot use this terminal (TERM=") + (term ? term : "") + ")";
  impl.screen = newterm(nullptr, stdout, stdin);
  if (impl.screen == nullptr) {
    backend->restore();
    return cannot(cannot_use);
  }
  set_term(impl.screen);
  // A terminal that cannot place the cursor (TERM=dumb and the like) would show the screens as
  // one run-on line.
  if (!has_capability("cup")) {
    backend->restore();
    return cannot(cannot_use + ": it cannot move the cursor");
  }
  impl.alternate_screen = has_capability("smcup");
  impl.clear = capability("clear");
  impl.reset.leave = capability("sgr0") + capability("rmkx") + capability("cnorm") +
                     (impl.alternate_screen ? capability("rmcup") : impl.clear);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  // ESCDELAY in the environment, which curses has read, is the user's own choice.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMilliseconds);
  wtimeout(stdscr, kPollMilliseconds);
  curs_set(1);
  define_terminal_keys();

  if (has_colors() && start_color() == OK) {
    impl.colour = colour_support(COLORS, COLOR_PAIRS);
    for (const ColourPair& pair : colour_pairs(impl.colour)) {
      init_pair(pair.number, pair.foreground, pair.background);
    }
  }

  if (!backend->large_enough()) {
    int columns = getmaxx(stdscr);
    int rows = getmaxy(stdscr);
    backend->restore();
    return cannot(std::string(kTooSmallMessage) + "; this one has " + std::to_string(columns) +
                  " columns and " + std::to_string(rows) + " rows");
  }
  return backend;
}

TerminalBackend::~TerminalBackend() { restore(); }

void TerminalBackend::restore() {
  if (!impl_ || !impl_->active) return;
  if (impl_->screen != nullptr) {
    endwin();
    // The last screen would stay above the shell's prompt.
    if (impl_->drawn && !impl_->alternate_screen && !impl_->clear.empty()) {
      std::fflush(stdout);
      [[maybe_unused]] ssize_t written =
          ::write(STDOUT_FILENO, impl_->clear.data(), impl_->clear.size());
    }
    delscreen(impl_->screen);
    impl_->screen = nullptr;
  }
  impl_->signals.reset();
  impl_->active = false;
}

int TerminalBackend::initial_video_mode() const {
  return impl_->colour == ColourSupport::none ? kMonochromeVideoMode : kColourTextVideoMode;
}

bool TerminalBackend::large_enough() const {
  return getmaxx(stdscr) >= kColumns && getmaxy(stdscr) >= kRows;
}

void TerminalBackend::show_too_small() {
  int columns = getmaxx(stdscr);
  int rows = getmaxy(stdscr);
  std::string text = std::string(kTooSmallMessage) + "; this one has " + std::to_string(columns) +
                     " columns and " + std::to_string(rows) + " rows. Keys are ignored until it " +
                     "is made larger.";
  impl_->drawn = true;
  erase();
  int row = 0;
  for (const std::string& line : wrap(text, columns)) {
    if (row >= rows) break;
    mvaddnstr(row++, 0, line.c_str(), columns);
  }
  move(0, 0);
  refresh();
}

void TerminalBackend::show(const Display& display) {
  impl_->drawn = true;
  // A terminal larger than the display keeps nothing of an earlier screen beside it.
  erase();
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const CellStyle style =
          cell_style(display.memory.attribute(row, column), display.monochrome, impl_->colour);
      char32_t glyph =
          style.blank ? U' ' : platform::cp437_to_unicode(display.memory.character(row, column));
      if (!impl_->utf8 && glyph > 0x7E) glyph = U'?';
      wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
      cchar_t cell;
      setcchar(&cell, text, style.attributes, style.pair, nullptr);
      mvadd_wch(row, column, &cell);
    }
  }
  move(display.cursor.row, display.cursor.column);
  refresh();
}

std::variant<Keystroke, InputEnd> TerminalBackend::next_keystroke(const Display& display) {
  impl_->needs_redraw = true;
  for (;;) {
    if (int signal = platform::noted_signal(); signal != 0) {
      return InputEnd{InputEnd::Reason::signal, signal};
    }
    bool too_small = !large_enough();
    if (impl_->needs_redraw) {
      if (too_small) {
        show_too_small();
      } else {
        show(display);
      }
      impl_->needs_redraw = false;
    }
    auto started = std::chrono::steady_clock::now();
    wint_t c = 0;
    int got = wget_wch(stdscr, &c);
    if (got == KEY_CODE_YES && c == KEY_RESIZE) {
      impl_->quick_failures = 0;
      impl_->needs_redraw = true;
      continue;
    }
    if (got == OK || got == KEY_CODE_YES) {
      impl_->quick_failures = 0;
      // The user cannot see what a key would do.
      if (too_small) {
        ::beep();
        continue;
      }
      if (got == OK && c == 0x1B) return read_after_escape();
      if (got == OK) return keystroke_for_character(static_cast<char32_t>(c));
      return keystroke_for_curses_key(static_cast<int>(c));
    }
    if (platform::noted_signal() != 0) continue;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      return InputEnd{InputEnd::Reason::terminal_lost, 0};
    }
    auto waited = std::chrono::steady_clock::now() - started;
    if (waited < std::chrono::milliseconds(kPollMilliseconds / 5)) {
      if (++impl_->quick_failures >= kQuickFailuresForEnd) {
        return InputEnd{InputEnd::Reason::terminal_lost, 0};
      }
    } else {
      impl_->quick_failures = 0;
    }
  }
}

Keystroke TerminalBackend::read_after_escape() {
  // Curses has waited its escape delay for a known key's sequence already: what came with ESC
  // in that time is waiting to be read, and nothing more is waited for.
  EscapeSequence sequence;
  wtimeout(stdscr, 0);
  for (;;) {
    wint_t c = 0;
    int got = wget_wch(stdscr, &c);
    if (got == KEY_CODE_YES && c != KEY_RESIZE) {
      sequence.add_function_key();
      break;
    }
    if (got == KEY_CODE_YES) {
      impl_->needs_redraw = true;
      break;
    }
    if (got != OK || !sequence.add(static_cast<char32_t>(c))) break;
  }
  wtimeout(stdscr, kPollMilliseconds);
  return sequence.keystroke();
}

std::function<void()> TerminalBackend::restore_on_signal() const {
  if (!impl_ || !impl_->active) return {};
  return impl_->reset;
}

int TerminalBackend::noted_signal() const { return platform::noted_signal(); }

void TerminalBackend::beep() { ::beep(); }

}  // namespace setup::console
