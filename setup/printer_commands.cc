/*
 * Builds the printer command strings held in SetupState. Each select function looks up a fixed
 * body by its index and has make_command write ESC "[" and that body over one field of the state.
 * join_settings then strings the six fields together into printer_cmd, so it has to run after the
 * last choice. A field that is still empty adds no bytes.
 */
#include "setup/printer_commands.h"

#include <array>

namespace setup {

namespace {

constexpr std::string_view kPrefix = "\x1b[";

struct FontBody {
  std::string_view body;
  bool landscape;
};

constexpr std::array<FontBody, 9> kFontBodies = {{
    {"380;0;1s", false},
    {"381;0;1s", false},
    {"382;0;1s", false},
    {"950;0;1s", false},
    {"958;1;1s", true},
    {"7504;1;1s", true},
    {"7504;0;1s", false},
    {"7506;0;1s", false},
    {"7526;0;1s", false},
}};

constexpr std::array<std::string_view, 3> kEmulationBodies = {"2;1r", "3;1r", "4;1r"};
constexpr std::array<std::string_view, 2> kOrientationBodies = {"0p", "1p"};
constexpr std::array<std::string_view, 5> kPaperSizeBodies = {";0x", ";1x", ";2x", ";3x", ";4x"};

template <std::size_t N>
void select_from(std::string& setting, const std::array<std::string_view, N>& bodies, int number) {
  // A number outside the table leaves the setting as it was: with three emulation bodies, 3 and -1
  // change nothing. The test must come first because operator[] does not check its index.
  if (number >= 0 && number < static_cast<int>(N)) make_command(setting, bodies[number]);
}

}  // namespace

void make_command(std::string& setting, std::string_view body) {
  setting.assign(kPrefix);
  setting.append(body);
}

void select_font(SetupState& state, int item) {
  if (item < 0 || item >= static_cast<int>(kFontBodies.size())) return;
  const FontBody& font = kFontBodies[item];
  // The flag picks the field, so a landscape and a portrait font can be held at once: item 5 and
  // then item 7 keeps both.
  make_command(font.landscape ? state.landscape_font_cmd : state.portrait_font_cmd, font.body);
}

void select_emulation(SetupState& state, int number) {
  select_from(state.emulation_cmd, kEmulationBodies, number);
}

void select_orientation(SetupState& state, int number) {
  select_from(state.orientation_cmd, kOrientationBodies, number);
}

void select_paper_size(SetupState& state, int number) {
  select_from(state.paper_size_cmd, kPaperSizeBodies, number);
}

void set_copy_count(SetupState& state, std::string_view digits) {
  make_command(state.copy_count_cmd, std::string(digits) + "u");
}

void join_settings(SetupState& state) {
  state.printer_cmd = state.landscape_font_cmd + state.portrait_font_cmd + state.emulation_cmd +
                      state.orientation_cmd + state.paper_size_cmd + state.copy_count_cmd;
}

std::string page_request_command(int request) {
  if (request == kStartupPageRequest) return "\x1b[2 r";
  if (request == kFontTestPagesRequest) return "\x1b[3 r";
  return {};
}

}  // namespace setup
