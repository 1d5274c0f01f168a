// The built VANDRELO on a real terminal: a private tmux server runs it in an 80 by 25 pane,
// keys go in as a user types them and the screens come back through capture-pane.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "setup/exit_status.h"
#include "setup/option_screen.h"
#include "testsupport/test_support.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::read_file;
using platform::testing::TempDir;
using platform::testing::write_file;

// How long a screen may take to come, also in a sanitizer build on a busy machine; only a
// failing test waits that long.
constexpr auto kPatience = 30s;
constexpr auto kPollInterval = 10ms;
constexpr const char* kSession = "vandrelo";
constexpr const char* kBellsVariable = "VANDRELO_TEST_BELLS";

std::string esc(std::string_view body) { return "\x1b[" + std::string(body); }

// The text for sh between single quotes.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

std::optional<std::string> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    fs::path candidate = fs::path(directory.empty() ? "." : directory) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

template <typename Condition>
bool eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Each line without trailing spaces, and no empty lines at the end.
std::string normalised(const std::string& screen) {
  std::string all;
  std::stringstream lines(screen);
  std::string line;
  while (std::getline(lines, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    all += line + "\n";
  }
  while (all.size() >= 2 && all.ends_with("\n\n")) all.pop_back();
  if (all == "\n") all.clear();
  return all;
}

// One character cell of a captured screen, with its colours as curses numbers (-1: default).
struct Cell {
  char character = ' ';
  int foreground = -1;
  int background = -1;
};

constexpr int kCursesGreen = 2;
constexpr int kCursesCyan = 6;

// Reads the output of capture-pane -e: text with SGR colour changes.
std::vector<std::vector<Cell>> parse_styled(const std::string& text) {
  std::vector<std::vector<Cell>> rows(1);
  int foreground = -1;
  int background = -1;
  for (std::size_t at = 0; at < text.size(); ++at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '\n') {
      rows.emplace_back();
    } else if (c == 0x1b && at + 1 < text.size() && text[at + 1] == '[') {
      std::size_t end = text.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<int> codes;
        std::stringstream parameters(text.substr(at + 2, end - at - 2));
        std::string parameter;
        while (std::getline(parameters, parameter, ';')) {
          codes.push_back(parameter.empty() ? 0 : std::stoi(parameter));
        }
        if (codes.empty()) codes.push_back(0);
        for (std::size_t i = 0; i < codes.size(); ++i) {
          int code = codes[i];
          if (code == 0) {
            foreground = background = -1;
          } else if (code >= 30 && code <= 37) {
            foreground = code - 30;
          } else if (code >= 90 && code <= 97) {
            foreground = code - 90 + 8;
          } else if (code == 39) {
            foreground = -1;
          } else if (code >= 40 && code <= 47) {
            background = code - 40;
          } else if (code >= 100 && code <= 107) {
            background = code - 100 + 8;
          } else if (code == 49) {
            background = -1;
          } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            (code == 38 ? foreground : background) = codes[i + 2];
            i += 2;
          } else if ((code == 38 || code == 48) && i + 4 < codes.size() && codes[i + 1] == 2) {
            i += 4;
          }
        }
      }
      at = end;
    } else if (c == 0x1b) {
      ++at;
    } else if ((c & 0xC0) != 0x80) {
      rows.back().push_back({static_cast<char>(c < 0x80 ? c : '?'), foreground, background});
    }
  }
  return rows;
}

bool cells_have_background(const std::vector<std::vector<Cell>>& cells, int row, int column,
                           int width, int background) {
  if (row >= static_cast<int>(cells.size())) return false;
  for (int i = 0; i < width; ++i) {
    int at = column + i;
    if (at >= static_cast<int>(cells[row].size()) || cells[row][at].background != background) {
      return false;
    }
  }
  return true;
}

int item_width(int item) {
  return item == kCopyCountItem ? 4 : static_cast<int>(kMenuItems[item].text.size());
}

// The items whose every cell has the background.
std::vector<int> items_with_background(const std::vector<std::vector<Cell>>& cells,
                                       int background) {
  std::vector<int> items;
  for (int item = 0; item < kItemCount; ++item) {
    if (cells_have_background(cells, kMenuItems[item].row, kMenuItems[item].column,
                              item_width(item), background)) {
      items.push_back(item);
    }
  }
  return items;
}

int cells_with_background(const std::vector<std::vector<Cell>>& cells, int background) {
  int count = 0;
  for (const auto& row : cells) {
    for (const Cell& cell : row) count += cell.background == background;
  }
  return count;
}

struct CommandResult {
  int exit_code = -1;
  std::string out;
};

// Runs a program with no standard input and the environment less TMUX, collecting its
// standard output.
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::vector<std::string>& settings) {
  using platform::testing::Launch;
  std::vector<std::string> environment{"TMUX"};
  environment.insert(environment.end(), settings.begin(), settings.end());
  platform::testing::ProgramRun run =
      platform::testing::launch(argv[0], {argv.begin() + 1, argv.end()}, fs::current_path(),
                                environment, Launch{.output = Launch::Output::pipe});
  return {run.exit_code, run.out};
}

// A tmux server of our own, on a socket in the test's directory, with one session.
class Tmux {
 public:
  Tmux(std::string program, const fs::path& directory)
      : program_(std::move(program)),
        socket_((directory / "tmux.socket").string()),
        config_((directory / "tmux.conf").string()),
        bells_((directory / "bells").string()) {
    // No status line (the pane keeps all 25 rows), and each bell adds a line to a file.
    write_file(config_,
               "set -g status off\n"
               "set -g history-limit 0\n"
               "set -g monitor-bell on\n"
               "set -g bell-action any\n"
               "set -g visual-bell off\n"
               "set-hook -g alert-bell \"run-shell 'echo >> \\\"\\$" +
                   std::string(kBellsVariable) + "\\\"'\"\n");
  }
  ~Tmux() {
    if (started_) run({"kill-server"});
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool start(const std::vector<std::string>& command, int columns, int rows) {
    std::vector<std::string> arguments = {
        "new-session",       "-d", "-s", kSession, "-x", std::to_string(columns), "-y",
        std::to_string(rows)};
    arguments.insert(arguments.end(), command.begin(), command.end());
    started_ = true;
    return run(arguments).exit_code == 0;
  }

  CommandResult run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {program_, "-S", socket_, "-f", config_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv, {std::string(kBellsVariable) + "=" + bells_});
  }

  void keys(const std::vector<std::string>& names) const {
    std::vector<std::string> arguments = {"send-keys", "-t", kSession};
    arguments.insert(arguments.end(), names.begin(), names.end());
    run(arguments);
  }
  // Bytes as a terminal sends them.
  void bytes(std::string_view bytes) const {
    std::vector<std::string> arguments = {"send-keys", "-t", kSession, "-H"};
    for (unsigned char c : bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", c);
      arguments.emplace_back(hex);
    }
    run(arguments);
  }
  void text(const std::string& text) const { run({"send-keys", "-t", kSession, "-l", text}); }
  void resize(int columns, int rows) const {
    run({"resize-window", "-t", kSession, "-x", std::to_string(columns), "-y",
         std::to_string(rows)});
  }

  std::string screen() const { return run({"capture-pane", "-p", "-t", kSession}).out; }
  // Wrapped lines joined into one.
  std::string joined_screen() const {
    return run({"capture-pane", "-p", "-J", "-t", kSession}).out;
  }
  std::vector<std::vector<Cell>> styled_screen() const {
    return parse_styled(run({"capture-pane", "-p", "-e", "-N", "-t", kSession}).out);
  }
  std::string format(const std::string& format) const {
    std::string out = run({"display-message", "-p", "-t", kSession, format}).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  const std::string& program() const { return program_; }
  const std::string& socket() const { return socket_; }

  int bells() const {
    std::string lines = read_file(bells_);
    return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
  }

 private:
  std::string program_;
  std::string socket_;
  std::string config_;
  std::string bells_;
  bool started_ = false;
};

// The terminal modes of the pane after the program has ended: normal screen, cursor shown,
// cursor and keypad keys in normal mode.
constexpr const char* kPaneModes =
    "alternate=#{alternate_on} cursor=#{cursor_flag} keypad_cursor=#{keypad_cursor_flag} "
    "keypad=#{keypad_flag}";
constexpr const char* kPaneModesAsGiven = "alternate=0 cursor=1 keypad_cursor=0 keypad=0";
constexpr const char* kShellBefore = "shell before VANDRELO";

struct Start {
  int columns = 80;
  int rows = 25;
  std::optional<std::string> term = "xterm-256color";
  // LPT1 relative to the test's directory.
  std::string lpt1 = "lpt1";
};

class VandreloTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::optional<std::string> program = find_on_path("tmux");
    if (!program) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    tmux_.emplace(*program, dir_.path());
  }

  // Runs VANDRELO in a pane under a shell script that notes the terminal modes before and
  // after, the program's process id and how it ended, then stays, so the pane can be read.
  void start(const Start& how = {}) {
    std::string script = "cd " + shell_quoted(dir_.path().string()) + " || exit 1\n";
    if (how.term) {
      script += "TERM=" + shell_quoted(*how.term) + "; export TERM\n";
    } else {
      script += "unset TERM\n";
    }
    // Should the test itself die, the server goes all the same, and the program with it.
    script += "(sleep 900; " + shell_quoted(tmux_->program()) + " -S " +
              shell_quoted(tmux_->socket()) + " kill-server) &\n";
    script += "LC_ALL=C.UTF-8; export LC_ALL\n";
    script += "LPT1=" + shell_quoted(dir_.file(how.lpt1)) + "; export LPT1\n";
    script += "stty -g > modes.before\n";
    script += std::string("echo '") + kShellBefore + "'\n";
    script += "sh -c 'echo $$ > pid.new && mv pid.new pid && exec \"$0\"' " +
              shell_quoted(VANDRELO_PROGRAM) + "\n";
    script += "status=$?\n";
    script += "stty -g > modes.after\n";
    script += "echo \"$status\" > status.new && mv status.new status\n";
    script += "echo \"shell after VANDRELO: $status\"\n";
    script += "exec sleep 300\n";
    write_file(dir_.path() / "run.sh", script);
    ASSERT_TRUE(tmux_->start({"sh", dir_.file("run.sh")}, how.columns, how.rows))
        << "tmux could not start a session on " << tmux_->socket();
  }

  const Tmux& tmux() const { return *tmux_; }

  // Keys as a user types them: after Escape the user waits for the question before answering,
  // since a key right behind ESC is Alt with that key.
  void type(const std::vector<std::string>& keys) {
    std::vector<std::string> batch;
    for (const std::string& key : keys) {
      if (key != "Escape") {
        batch.push_back(key);
        continue;
      }
      if (!batch.empty()) tmux_->keys(batch);
      batch.clear();
      tmux_->keys({"Escape"});
      ASSERT_TRUE(screen_shows("Do you want to exit program (y/n)?"));
    }
    if (!batch.empty()) tmux_->keys(batch);
  }

  // One row of the screen as it is now, 80 columns wide.
  std::string screen_row(int row) const {
    std::stringstream lines(tmux_->screen());
    std::string line;
    for (int i = 0; i <= row && std::getline(lines, line); ++i) {
    }
    line.resize(80, ' ');
    return line;
  }

  bool screen_becomes(const std::string& expected) {
    std::string want = normalised(expected);
    if (eventually([&] { return normalised(tmux_->screen()) == want; })) return true;
    EXPECT_EQ(normalised(tmux_->screen()), want);
    return false;
  }

  bool screen_shows(const std::string& text) {
    auto joined = [&] {
      std::string screen = tmux_->joined_screen();
      std::replace(screen.begin(), screen.end(), '\n', ' ');
      return screen;
    };
    if (eventually([&] { return joined().find(text) != std::string::npos; })) return true;
    ADD_FAILURE() << "no \"" << text << "\" on the screen:\n" << tmux_->screen();
    return false;
  }

  // The one item under the highlight bar, -1 when there is not exactly one.
  int current_item() const {
    auto cells = tmux_->styled_screen();
    std::vector<int> items = items_with_background(cells, kCursesCyan);
    if (items.size() != 1) return -1;
    return cells_with_background(cells, kCursesCyan) == item_width(items[0]) ? items[0] : -1;
  }

  bool current_item_becomes(int item) {
    if (eventually([&] { return current_item() == item; })) return true;
    ADD_FAILURE() << "the highlight bar is not on item " << item << " but on " << current_item()
                  << ":\n"
                  << tmux_->screen();
    return false;
  }

  bool bells_reach(int count) {
    if (eventually([&] { return tmux_->bells() >= count; })) return true;
    ADD_FAILURE() << "heard " << tmux_->bells() << " bells, not " << count;
    return false;
  }

  bool cursor_becomes(int column, int row) {
    std::string want = std::to_string(column) + "," + std::to_string(row);
    auto cursor = [&] { return tmux_->format("#{cursor_x},#{cursor_y}"); };
    if (eventually([&] { return cursor() == want; })) return true;
    EXPECT_EQ(cursor(), want);
    return false;
  }

  // How the program ended, as the shell saw it (128 + the signal for a signal).
  std::optional<int> end_status() {
    fs::path status = dir_.path() / "status";
    if (!eventually([&] { return fs::exists(status); })) {
      ADD_FAILURE() << "VANDRELO did not end:\n" << tmux_->screen();
      return std::nullopt;
    }
    return std::stoi(read_file(status));
  }

  std::optional<pid_t> program_pid() {
    fs::path pid = dir_.path() / "pid";
    if (!eventually([&] { return fs::exists(pid); })) return std::nullopt;
    return static_cast<pid_t>(std::stol(read_file(pid)));
  }

  // After the end: the terminal modes as before the run, and the shell's screen back.
  void expect_terminal_given_back() {
    EXPECT_EQ(read_file(dir_.path() / "modes.after"), read_file(dir_.path() / "modes.before"));
    EXPECT_EQ(tmux_->format(kPaneModes), kPaneModesAsGiven);
    ASSERT_TRUE(screen_shows("shell after VANDRELO"));
    std::string screen = tmux_->screen();
    EXPECT_NE(screen.find(kShellBefore), std::string::npos) << screen;
    EXPECT_EQ(screen.find("QMS KISS"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Press any key"), std::string::npos) << screen;
  }

  std::optional<std::string> printed(const std::string& name = "lpt1") const {
    fs::path path = dir_.path() / name;
    if (!fs::exists(path)) return std::nullopt;
    return read_file(path);
  }

  TempDir dir_;
  std::optional<Tmux> tmux_;
};

constexpr const char* kAboutScreen = R"(
    30 September 1986                VANDRELO.EXE                version 1.1










    On the option selection screen, the current item is highlighted.
    Move the current item bar with cursor movement keys.

    'F1', '?', or '/' will give a brief explanation of the current item.

    RETURN or ENTER will select an item.  Selected items are highlighted.

    ESCAPE, E, Q, or X will exit the menu and set up the printer.
    You may optionally print the Start-up Page on exit.

    'F2' will display this screen.


Press any key to continue. . .)";

// The option screen, with the copy count field as "@@@@".
constexpr const char* kOptionScreen = R"(
                          QMS KISS (TM) Version: 1.1
                                 Defined Fonts
            Number   Name                     Orientation     Bytes
              380    EPSON COMPRESSED         Portrait        22026
              381    EPSON ELITE              Portrait        32362
              382    EPSON PICA               Portrait        32580
              950    Q-FORMAT 16PT 7.0CPI     Portrait        22026
              958    Q-FORMAT 5PT 16.7 CPI    Landscape        7570
             7504    COURIER 10CPI            Landscape       12986
             7504    COURIER 10CPI ECS        Portrait        27136
             7506    PRESTIGE EL12CPI ECS     Portrait        23644
             7526    PRESTIGE ELT IT12CPI     Portrait        12582

                             PRINTER CONFIGURATION

      PRINT MODE :  Diablo 630       PAGE ORIENTATION :  Portrait
                 :  EPSON FX-80                       :  Landscape
                 :  QUME SPRINT

      PAGE MARGINS : Top    =   0.00          PAPER SIZE :  A4
                   : Bottom =  11.00                     :  B5
                   : Left   =   0.50                     :  Legal
                   : Right  =   8.25                     :  Letter
                                                         :  Mini
      COPY COUNT : @@@@)";

constexpr const char* kCopyCountHelpScreen = R"(
                          Copy Count Selection Help Screen

    These items allow you to specify the number of copies of the current
    printing job the KISS will print.  They correspond to the QMSCCNT command
    in the QMS KISS User's Guide (pg 10-10).

    The number of copies stays in effect until a new copy count is
    entered, or until a warm restart or the power is switched off and on.

    From one (1) to 5000 copies of each page of the job can be printed,
    which should be enough even for a 5000-copy publication run of your
    memoirs.

    A value of zero (0) will select the default value of one (1) copy.

    Values greater than 10,000 will cause the command to be ignored.

                    Perhaps it's really better that way. . .






Press any key to continue. . .)";

// The raw literals start with a line break so that they line up; the screen starts at row 0.
std::string screen_text(const char* literal) { return std::string(literal).substr(1); }

std::string option_screen(const std::string& copy_count) {
  std::string screen = screen_text(kOptionScreen);
  return screen.replace(screen.find("@@@@"), 4, copy_count);
}

// A screen blank but for one line on row 22.
std::string prompt_screen(const std::string& prompt) { return std::string(22, '\n') + prompt; }

TEST_F(VandreloTerminal, WorkedExampleAsAUserTypesIt) {
  start();
  ASSERT_TRUE(screen_becomes(screen_text(kAboutScreen)));
  tmux().keys({"Space"});
  ASSERT_TRUE(screen_becomes(option_screen("   1")));
  ASSERT_TRUE(current_item_becomes(0));

  // 7504 COURIER 10CPI, landscape.
  tmux().keys({"Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(current_item_becomes(5));
  tmux().keys({"Enter"});
  // 7506 PRESTIGE EL12CPI ECS, portrait.
  tmux().keys({"Down", "Down"});
  ASSERT_TRUE(current_item_becomes(7));
  tmux().keys({"Enter"});
  // EPSON FX-80.
  tmux().keys({"Down", "Down", "Down"});
  ASSERT_TRUE(current_item_becomes(10));
  tmux().keys({"Enter"});
  // Landscape, to the right of it.
  tmux().keys({"Right"});
  ASSERT_TRUE(current_item_becomes(13));
  tmux().keys({"Enter"});
  // Letter: right to A4, then down.
  tmux().keys({"Right", "Down", "Down", "Down"});
  ASSERT_TRUE(current_item_becomes(21));
  tmux().keys({"Enter"});
  tmux().keys({"Down", "Down"});
  ASSERT_TRUE(current_item_becomes(23));
  EXPECT_EQ(items_with_background(tmux().styled_screen(), kCursesGreen),
            (std::vector<int>{5, 7, 10, 13, 21}));

  // The copy count, typed on the row above its field and echoed there.
  tmux().keys({"Enter"});
  ASSERT_TRUE(cursor_becomes(19, 23));
  tmux().text("2");
  ASSERT_TRUE(cursor_becomes(20, 23));
  tmux().text("5");
  ASSERT_TRUE(cursor_becomes(21, 23));
  EXPECT_EQ(screen_row(23).substr(19, 4), "25  ");
  tmux().keys({"Enter"});
  ASSERT_TRUE(screen_becomes(option_screen("  25")));
  ASSERT_TRUE(current_item_becomes(23));

  // Help on the copy count, and back.
  tmux().keys({"F1"});
  ASSERT_TRUE(screen_becomes(screen_text(kCopyCountHelpScreen)));
  tmux().keys({"Space"});
  ASSERT_TRUE(screen_becomes(option_screen("  25")));
  ASSERT_TRUE(current_item_becomes(23));
  EXPECT_EQ(items_with_background(tmux().styled_screen(), kCursesGreen),
            (std::vector<int>{5, 7, 10, 13, 21}));
  EXPECT_EQ(printed(), std::nullopt) << "nothing is sent before leaving";

  const std::string settings =
      esc("7504;1;1s") + esc("7506;0;1s") + esc("3;1r") + esc("1p") + esc(";3x") + esc("25u");
  ASSERT_EQ(settings.size(), 42u);
  tmux().keys({"Escape"});
  ASSERT_TRUE(screen_becomes(prompt_screen("Do you want to exit program (y/n)?")));
  ASSERT_TRUE(cursor_becomes(36, 22));
  tmux().text("y");
  ASSERT_TRUE(screen_becomes(prompt_screen("Do you want to print Start-up Page (y/n)?")));
  ASSERT_TRUE(cursor_becomes(43, 22));
  EXPECT_EQ(printed(), settings);
  tmux().text("y");
  ASSERT_TRUE(screen_becomes(prompt_screen("Do you want to print Font Test Pages (y/n)?")));
  ASSERT_TRUE(cursor_becomes(45, 22));
  EXPECT_EQ(printed(), settings + esc("2 r"));
  tmux().text("y");

  EXPECT_EQ(end_status(), 0);
  EXPECT_EQ(printed(), settings + esc("2 r") + esc("3 r"));
  expect_terminal_given_back();
}

// How a run ends, and what the terminal must look like afterwards.
struct Ending {
  const char* name;
  // LPT1 relative to the test's directory.
  const char* lpt1;
  // Keys up to the point where the run ends or is ended.
  std::vector<std::string> keys;
  // What the screen shows when the signal is sent; nullptr: no signal.
  const char* shown_before_signal;
  int signal;
  int status;
  // What the shell's screen shows afterwards; nullptr: nothing in particular.
  const char* message;
  // What LPT1 holds in the end; nullopt: it was never opened.
  std::optional<std::string> printed;
  // LPT1 is a named pipe that no one reads: opening it waits.
  bool unread_pipe = false;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class TerminalGivenBack : public VandreloTerminal, public ::testing::WithParamInterface<Ending> {};

TEST_P(TerminalGivenBack, AsItWas) {
  const Ending& ending = GetParam();
  if (ending.unread_pipe) {
    ASSERT_EQ(::mkfifo(dir_.file(ending.lpt1).c_str(), 0600), 0);
  }
  start({.lpt1 = ending.lpt1});
  ASSERT_TRUE(screen_shows("Press any key to continue. . ."));
  type(ending.keys);
  if (ending.signal != 0) {
    ASSERT_TRUE(screen_shows(ending.shown_before_signal));
    std::optional<pid_t> pid = program_pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, ending.signal), 0);
  }
  EXPECT_EQ(end_status(), ending.status);
  expect_terminal_given_back();
  if (ending.message != nullptr) {
    EXPECT_TRUE(screen_shows(ending.message));
  }
  if (!ending.unread_pipe) {
    EXPECT_EQ(printed(ending.lpt1), ending.printed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalGivenBack,
    ::testing::Values(
        // Nothing chosen: LPT1 is opened and closed all the same.
        Ending{"NormalEnd", "lpt1", {"Space", "Escape", "y", "n", "n"}, nullptr, 0, 0, nullptr, ""},
        Ending{"Lpt1CannotBeOpened",
               "missing/lpt1",
               {"Space", "Enter", "Escape", "y"},
               nullptr,
               0,
               kExitPrinterUnavailable,
               "unable to open LPT1",
               std::nullopt},
        Ending{"SigtermOnTheOptionScreen",
               "lpt1",
               {"Space"},
               "QMS KISS",
               SIGTERM,
               128 + SIGTERM,
               nullptr,
               std::nullopt},
        Ending{"SighupOnTheAboutScreen",
               "lpt1",
               {},
               "VANDRELO.EXE",
               SIGHUP,
               128 + SIGHUP,
               nullptr,
               std::nullopt},
        Ending{"SigintAtTheLeavePrompt",
               "lpt1",
               {"Space", "Escape"},
               "exit program",
               SIGINT,
               128 + SIGINT,
               nullptr,
               std::nullopt},
        Ending{"SigtermInTheCopyCountEntry",
               "lpt1",
               {"Space", "End", "Enter", "1"},
               "COPY COUNT",
               SIGTERM,
               128 + SIGTERM,
               nullptr,
               std::nullopt},
        // Away from the key wait: the program is opening the printer, not reading keys.
        Ending{"SigtermWhileLpt1Waits",
               "lpt1",
               {"Space", "Escape", "y"},
               "exit program",
               SIGTERM,
               128 + SIGTERM,
               nullptr,
               std::nullopt,
               true},
        Ending{"SighupWhileLpt1Waits",
               "lpt1",
               {"Space", "Escape", "y"},
               "exit program",
               SIGHUP,
               128 + SIGHUP,
               nullptr,
               std::nullopt,
               true}),
    [](const ::testing::TestParamInfo<Ending>& param) { return std::string(param.param.name); });

TEST_F(VandreloTerminal, Lpt1FailureMessageIsLeftOnTheTerminal) {
  start({.lpt1 = "missing/lpt1"});
  ASSERT_TRUE(screen_shows("Press any key to continue. . ."));
  type({"Space", "Escape", "y"});
  EXPECT_EQ(end_status(), kExitPrinterUnavailable);
  ASSERT_TRUE(screen_shows("shell after VANDRELO"));
  // The message on a line of its own, then why.
  std::string screen = tmux().joined_screen();
  EXPECT_NE(screen.find("\nunable to open LPT1\nVANDRELO: LPT1 ("), std::string::npos) << screen;
  EXPECT_EQ(printed("missing/lpt1"), std::nullopt);
}

constexpr const char* kTooSmall = "VANDRELO needs a terminal of at least 80 columns and 25 rows";

struct Size {
  int columns;
  int rows;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.columns << "x" << size.rows; }

class TooSmallAtStart : public VandreloTerminal, public ::testing::WithParamInterface<Size> {};

TEST_P(TooSmallAtStart, SaysSoAndEnds) {
  Size size = GetParam();
  start({.columns = size.columns, .rows = size.rows});
  EXPECT_EQ(end_status(), 1);
  EXPECT_TRUE(screen_shows(std::string(kTooSmall) + "; this one has " +
                           std::to_string(size.columns) + " columns and " +
                           std::to_string(size.rows) + " rows"));
  expect_terminal_given_back();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmallAtStart,
                         ::testing::Values(Size{79, 25}, Size{80, 24}, Size{40, 10}),
                         [](const ::testing::TestParamInfo<Size>& param) {
                           return std::to_string(param.param.columns) + "x" +
                                  std::to_string(param.param.rows);
                         });

TEST_F(VandreloTerminal, ShrinkingDuringTheRunShowsTheMessageAndIgnoresKeys) {
  start();
  ASSERT_TRUE(screen_becomes(screen_text(kAboutScreen)));

  tmux().resize(100, 20);
  ASSERT_TRUE(screen_shows(std::string(kTooSmall) + "; this one has 100 columns and 20 rows"));
  EXPECT_EQ(tmux().screen().find("VANDRELO.EXE"), std::string::npos);
  // A key the user cannot see the effect of only beeps.
  tmux().keys({"Space"});
  ASSERT_TRUE(bells_reach(1));
  // Larger than needed: the display in the top left corner, nothing left of the message.
  tmux().resize(100, 30);
  ASSERT_TRUE(screen_becomes(screen_text(kAboutScreen)));
  tmux().resize(80, 25);
  ASSERT_TRUE(screen_becomes(screen_text(kAboutScreen)));

  tmux().keys({"Space"});
  ASSERT_TRUE(screen_becomes(option_screen("   1")));
  tmux().keys({"Escape"});
  ASSERT_TRUE(screen_becomes(prompt_screen("Do you want to exit program (y/n)?")));
  tmux().resize(30, 25);
  ASSERT_TRUE(screen_shows("this one has 30 columns and 25 rows"));
  tmux().text("y");
  ASSERT_TRUE(bells_reach(2));
  tmux().resize(80, 25);
  ASSERT_TRUE(screen_becomes(prompt_screen("Do you want to exit program (y/n)?")));
  EXPECT_EQ(printed(), std::nullopt);

  tmux().text("n");
  ASSERT_TRUE(screen_becomes(option_screen("   1")));
  type({"Escape", "y", "n", "n"});
  EXPECT_EQ(end_status(), 0);
  expect_terminal_given_back();
}

struct Unusable {
  const char* name;
  std::optional<std::string> term;
  const char* message;
};

void PrintTo(const Unusable& unusable, std::ostream* out) { *out << unusable.name; }

class UnusableTerminal : public VandreloTerminal, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableTerminal, IsNamedAndTheRunEnds) {
  start({.term = GetParam().term});
  EXPECT_EQ(end_status(), 1);
  EXPECT_TRUE(screen_shows(GetParam().message));
  expect_terminal_given_back();
}

INSTANTIATE_TEST_SUITE_P(
    Terms, UnusableTerminal,
    ::testing::Values(
        Unusable{"Unknown", "no-such-terminal-here",
                 "VANDRELO cannot use this terminal (TERM=no-such-terminal-here)"},
        Unusable{"Unset", std::nullopt, "VANDRELO cannot use this terminal (TERM=)"},
        Unusable{"Dumb", "dumb",
                 "VANDRELO cannot use this terminal (TERM=dumb): it cannot move the cursor"}),
    [](const ::testing::TestParamInfo<Unusable>& param) { return std::string(param.param.name); });

// What a key does on the option screen, with the highlight bar on item 1.
enum class Effect { moves, beeps, opens, asks_to_leave, no_choice };

struct KeyCase {
  const char* name;
  // As tmux names the key, or else the bytes a terminal sends for it.
  std::vector<std::string> tmux_keys;
  std::string bytes;
  Effect effect;
  int item = 1;            // moves: where the bar goes
  const char* title = "";  // opens: the title of the screen
};

KeyCase moves(const char* name, std::vector<std::string> keys, int item) {
  return {name, std::move(keys), "", Effect::moves, item};
}
KeyCase beeps(const char* name, std::vector<std::string> keys) {
  return {name, std::move(keys), "", Effect::beeps};
}
KeyCase opens(const char* name, std::vector<std::string> keys, const char* title) {
  return {name, std::move(keys), "", Effect::opens, 1, title};
}
KeyCase sent_moves(const char* name, std::string bytes, int item) {
  return {name, {}, std::move(bytes), Effect::moves, item};
}
KeyCase sent_beeps(const char* name, std::string bytes) {
  return {name, {}, std::move(bytes), Effect::beeps};
}
KeyCase sent_opens(const char* name, std::string bytes, const char* title) {
  return {name, {}, std::move(bytes), Effect::opens, 1, title};
}

constexpr const char* kFontHelpTitle = "Font Selection Help Screen";
constexpr const char* kAboutTitle = "VANDRELO.EXE";

class TerminalKeys : public VandreloTerminal {
 protected:
  // Each key on item 1 of the option screen, then back to item 1; in the end, leaves.
  void check(const std::vector<KeyCase>& cases) {
    start();
    ASSERT_TRUE(screen_becomes(screen_text(kAboutScreen)));
    tmux().keys({"Space", "Down"});
    ASSERT_TRUE(current_item_becomes(1));
    int bells = 0;
    for (const KeyCase& key : cases) {
      SCOPED_TRACE(key.name);
      if (key.tmux_keys.empty()) {
        tmux().bytes(key.bytes);
      } else {
        tmux().keys(key.tmux_keys);
      }
      switch (key.effect) {
        case Effect::moves:
          ASSERT_TRUE(current_item_becomes(key.item));
          break;
        case Effect::beeps:
          ASSERT_TRUE(bells_reach(++bells));
          EXPECT_EQ(current_item(), 1);
          break;
        case Effect::opens:
          ASSERT_TRUE(screen_shows(key.title));
          EXPECT_NE(screen_row(0).find(key.title), std::string::npos);
          EXPECT_TRUE(screen_shows("Press any key to continue. . ."));
          tmux().keys({"Space"});
          break;
        case Effect::asks_to_leave:
          ASSERT_TRUE(screen_becomes(prompt_screen("Do you want to exit program (y/n)?")));
          tmux().text("n");
          break;
        case Effect::no_choice:
          // Nothing to see but the screen drawn again and the next key working.
          tmux().keys({"Down"});
          ASSERT_TRUE(current_item_becomes(2));
          break;
      }
      if (key.effect != Effect::beeps) tmux().keys({"Home", "Down"});
      ASSERT_TRUE(screen_becomes(option_screen("   1")));
      ASSERT_TRUE(current_item_becomes(1));
      EXPECT_EQ(tmux().bells(), bells);
    }
    type({"Escape", "y", "n", "n"});
    EXPECT_EQ(end_status(), 0);
    EXPECT_EQ(printed(), "");
    expect_terminal_given_back();
  }
};

// Raw mode: Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+Z, Ctrl+\ and the line editing keys reach the program
// as their codes instead of being signals, flow control or editing.
TEST_F(TerminalKeys, AsTmuxSendsThem) {
  check({
      moves("Up", {"Up"}, 0),
      moves("Down", {"Down"}, 2),
      moves("Left", {"Left"}, 0),
      moves("Right", {"Right"}, 2),
      moves("Home", {"Home"}, 0),
      moves("End", {"End"}, 23),
      moves("PgUp", {"PPage"}, 0),
      moves("PgDn", {"NPage"}, 23),
      beeps("Ins", {"IC"}),
      beeps("Del", {"DC"}),
      opens("F1", {"F1"}, kFontHelpTitle),
      opens("F2", {"F2"}, kAboutTitle),
      beeps("F3", {"F3"}),
      beeps("F4", {"F4"}),
      beeps("F5", {"F5"}),
      beeps("F6", {"F6"}),
      beeps("F7", {"F7"}),
      beeps("F8", {"F8"}),
      beeps("F9", {"F9"}),
      beeps("F10", {"F10"}),
      beeps("Ctrl+Home", {"C-Home"}),
      beeps("Ctrl+End", {"C-End"}),
      beeps("Ctrl+Left", {"C-Left"}),
      beeps("Ctrl+Right", {"C-Right"}),
      // Shift+Tab and F11 are extended keys outside the key table: previous item.
      moves("Shift+Tab", {"BTab"}, 0),
      moves("F11", {"F11"}, 0),
      moves("Tab", {"Tab"}, 2),
      moves("Backspace", {"BSpace"}, 0),
      {"ESC alone", {"Escape"}, "", Effect::asks_to_leave},
      {"Ctrl+C", {"C-c"}, "", Effect::no_choice},
      moves("Ctrl+S", {"C-s"}, 0),
      moves("Ctrl+D", {"C-d"}, 2),
      moves("Ctrl+\\ (FS)", {"C-\\"}, 2),
      moves("Ctrl+] (GS)", {"C-]"}, 0),
      moves("Ctrl+^ (RS)", {"C-^"}, 0),
      moves("Ctrl+_ (US)", {"C-_"}, 2),
      beeps("Ctrl+Q", {"C-q"}),
      beeps("Ctrl+Z", {"C-z"}),
      beeps("Ctrl+V", {"C-v"}),
      beeps("Ctrl+O", {"C-o"}),
      beeps("Ctrl+U", {"C-u"}),
      beeps("Ctrl+W", {"C-w"}),
      // Alt with a letter is one extended key outside the table, never ESC and the letter.
      moves("Alt+Y", {"M-y"}, 0),
      moves("Alt+Q", {"M-q"}, 0),
      moves("Alt+X", {"M-X"}, 0),
      moves("Alt+Up", {"M-Up"}, 0),
      // The keypad in application mode gives its characters.
      moves("Keypad +", {"KP+"}, 2),
      moves("Keypad -", {"KP-"}, 0),
      opens("Keypad /", {"KP/"}, kFontHelpTitle),
      beeps("Keypad *", {"KP*"}),
      beeps("Keypad 7", {"KP7"}),
      beeps("Keypad 5", {"KP5"}),
      beeps("Keypad 0", {"KP0"}),
      beeps("Keypad .", {"KP."}),
  });
}

// The sequences of xterm in both cursor key modes, of VT220-style Home and End, of the Linux
// console and of rxvt.
TEST_F(TerminalKeys, AsTerminalsSendThem) {
  check({
      sent_moves("Up", "\x1b[A", 0),
      sent_moves("Up, application mode", "\x1bOA", 0),
      sent_moves("Down", "\x1b[B", 2),
      sent_moves("Down, application mode", "\x1bOB", 2),
      sent_moves("Right", "\x1b[C", 2),
      sent_moves("Right, application mode", "\x1bOC", 2),
      sent_moves("Left", "\x1b[D", 0),
      sent_moves("Left, application mode", "\x1bOD", 0),
      sent_moves("Home", "\x1b[H", 0),
      sent_moves("Home, application mode", "\x1bOH", 0),
      sent_moves("Home, VT220", "\x1b[1~", 0),
      sent_moves("Home, rxvt", "\x1b[7~", 0),
      sent_moves("End", "\x1b[F", 23),
      sent_moves("End, application mode", "\x1bOF", 23),
      sent_moves("End, VT220", "\x1b[4~", 23),
      sent_moves("End, rxvt", "\x1b[8~", 23),
      sent_moves("PgUp", "\x1b[5~", 0),
      sent_moves("PgDn", "\x1b[6~", 23),
      sent_beeps("Ins", "\x1b[2~"),
      sent_beeps("Del", "\x1b[3~"),
      sent_opens("F1", "\x1bOP", kFontHelpTitle),
      sent_opens("F1, VT220", "\x1b[11~", kFontHelpTitle),
      sent_opens("F1, Linux console", "\x1b[[A", kFontHelpTitle),
      sent_opens("F2", "\x1bOQ", kAboutTitle),
      sent_opens("F2, VT220", "\x1b[12~", kAboutTitle),
      sent_opens("F2, Linux console", "\x1b[[B", kAboutTitle),
      sent_beeps("F3", "\x1bOR"),
      sent_beeps("F4", "\x1bOS"),
      sent_beeps("F5", "\x1b[15~"),
      sent_beeps("F5, Linux console", "\x1b[[E"),
      sent_beeps("F6", "\x1b[17~"),
      sent_beeps("F7", "\x1b[18~"),
      sent_beeps("F8", "\x1b[19~"),
      sent_beeps("F9", "\x1b[20~"),
      sent_beeps("F10", "\x1b[21~"),
      sent_beeps("Ctrl+Home", "\x1b[1;5H"),
      sent_beeps("Ctrl+End", "\x1b[1;5F"),
      sent_beeps("Ctrl+Left", "\x1b[1;5D"),
      sent_beeps("Ctrl+Right", "\x1b[1;5C"),
      sent_beeps("Ctrl+Home, rxvt", "\x1b[7^"),
      sent_beeps("Ctrl+End, rxvt", "\x1b[8^"),
      sent_beeps("Ctrl+Left, rxvt", "\x1bOd"),
      sent_beeps("Ctrl+Right, rxvt", "\x1bOc"),
      sent_moves("Shift+Tab", "\x1b[Z", 0),
      sent_moves("F12", "\x1b[24~", 0),
      sent_moves("Backspace as DEL", "\x7f", 0),
      sent_moves("Backspace as BS", "\x08", 0),
      {"ESC alone", {}, "\x1b", Effect::asks_to_leave},
      {"Ctrl+C", {}, "\x03", Effect::no_choice},
      sent_moves("Ctrl+S", "\x13", 0),
      sent_moves("Alt+Y", "\x1by", 0),
      sent_moves("Alt+1",
                 "\x1b"
                 "1",
                 0),
      // Sequences that no terminal description names are taken whole.
      sent_moves("Alt+Up, xterm", "\x1b[1;3A", 0),
      sent_moves("Ctrl+Shift+Up, xterm", "\x1b[1;6A", 0),
      sent_moves("Unknown single shift", "\x1bOz", 0),
      sent_moves("Keypad +, application mode", "\x1bOk", 2),
      sent_moves("Keypad -, application mode", "\x1bOm", 0),
      sent_opens("Keypad /, application mode", "\x1bOo", kFontHelpTitle),
      sent_beeps("Keypad 8, application mode", "\x1bOx"),
  });
}

// Alt+Y at the question to leave is no answer "y": the option screen comes back, nothing is sent.
TEST_F(VandreloTerminal, AltYIsNoAnswer) {
  start();
  ASSERT_TRUE(screen_becomes(screen_text(kAboutScreen)));
  tmux().keys({"Space"});
  ASSERT_TRUE(screen_becomes(option_screen("   1")));
  tmux().keys({"Escape"});
  ASSERT_TRUE(screen_becomes(prompt_screen("Do you want to exit program (y/n)?")));
  tmux().keys({"M-y"});
  ASSERT_TRUE(screen_becomes(option_screen("   1")));
  EXPECT_EQ(printed(), std::nullopt);
  // Its scan code waits for the next question, as on the PC; the run is ended here instead.
  std::optional<pid_t> pid = program_pid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, SIGTERM), 0);
  EXPECT_EQ(end_status(), 128 + SIGTERM);
  EXPECT_EQ(printed(), std::nullopt);
  expect_terminal_given_back();
}

// Terminals that keep what was drawn after the end: the program clears it.
class WithoutAlternateScreen : public VandreloTerminal,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(WithoutAlternateScreen, LeavesNoQuestionBehind) {
  start({.term = GetParam()});
  ASSERT_TRUE(screen_shows("Press any key to continue. . ."));
  type({"Space", "Escape", "y"});
  ASSERT_TRUE(screen_shows("Do you want to print Start-up Page (y/n)?"));
  tmux().keys({"n", "n"});
  EXPECT_EQ(end_status(), 0);
  EXPECT_EQ(read_file(dir_.path() / "modes.after"), read_file(dir_.path() / "modes.before"));
  ASSERT_TRUE(screen_shows("shell after VANDRELO"));
  std::string screen = tmux().screen();
  EXPECT_EQ(screen.find("Do you want"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("QMS KISS"), std::string::npos) << screen;
  EXPECT_TRUE(screen.starts_with("shell after VANDRELO")) << screen;
  EXPECT_EQ(printed(), "");
}

INSTANTIATE_TEST_SUITE_P(Terms, WithoutAlternateScreen, ::testing::Values("linux", "vt100"));

TEST(VandreloCommandLine, HelpAndVersionAloneNeedNoTerminal) {
  CommandResult help = run_command({VANDRELO_PROGRAM, "--help"}, {});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: VANDRELO\n")) << help.out;
  CommandResult version = run_command({VANDRELO_PROGRAM, "--version"}, {});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.out.starts_with("VANDRELO (laserkit) ")) << version.out;
  // Beside other arguments it is ignored as they are: the program wants its terminal.
  CommandResult beside = run_command({VANDRELO_PROGRAM, "--help", "x"}, {});
  EXPECT_EQ(beside.exit_code, kExitNoTerminal);
  EXPECT_EQ(beside.out, "");
  // A standard output that takes nothing.
  if (std::filesystem::exists("/dev/full")) {
    using platform::testing::Launch;
    auto full = platform::testing::launch(VANDRELO_PROGRAM, {"--help"}, fs::current_path(), {},
                                          Launch{.output = Launch::Output::full});
    EXPECT_EQ(full.exit_code, kExitOutputFailed);
  }
}

struct Ended {
  bool ended = false;
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs VANDRELO with `input` as standard input (-1: closed) and `output` as standard output
// (-1: a file), and ends it if it has not ended in time.
Ended run_without_terminal(const TempDir& dir, int input, int output = -1) {
  using platform::testing::Launch;
  platform::testing::StartedProgram child(
      VANDRELO_PROGRAM, {}, dir.path(), {"TERM=xterm-256color", "LPT1=" + dir.file("lpt1")},
      Launch{.input = input >= 0 ? Launch::Input::descriptor : Launch::Input::closed,
             .output = output >= 0 ? Launch::Output::descriptor : Launch::Output::file,
             .input_descriptor = input,
             .output_descriptor = output});
  Ended run;
  run.ended = eventually([&] { return child.ended(); });
  if (!run.ended) child.signal(SIGKILL);
  platform::testing::ProgramRun result = child.finish();
  run.exit_code = result.exit_code;
  run.out = result.out;
  run.err = result.err;
  return run;
}

constexpr const char* kNoTerminal =
    "VANDRELO needs a terminal: standard input and output must be one\n";

TEST(VandreloWithoutTerminal, SaysSoAndEnds) {
  TempDir dir;
  write_file(dir.path() / "keys", " \x1by\r\r");
  struct Input {
    const char* name;
    int fd;
  };
  int keys = ::open(dir.file("keys").c_str(), O_RDONLY);
  int null = ::open("/dev/null", O_RDONLY);
  for (const Input& input :
       {Input{"a file", keys}, Input{"/dev/null", null}, Input{"closed", -1}}) {
    SCOPED_TRACE(input.name);
    Ended run = run_without_terminal(dir, input.fd);
    EXPECT_TRUE(run.ended) << "VANDRELO waited without a terminal";
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, kNoTerminal);
    EXPECT_EQ(run.out, "");
  }
  ::close(keys);
  ::close(null);
  EXPECT_FALSE(fs::exists(dir.path() / "lpt1"));
}

TEST(VandreloWithoutTerminal, OutputNotATerminalIsRefusedToo) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal available";
  }
  int line = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(line, 0);
  TempDir dir;
  Ended run = run_without_terminal(dir, line);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, kNoTerminal);
  EXPECT_EQ(run.out, "");
  ::close(line);
  ::close(master);
}

}  // namespace
}  // namespace setup
