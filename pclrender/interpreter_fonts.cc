// The interpreter's font selection and downloaded fonts.
#include <algorithm>
#include <optional>

#include "pclrender/bitmap_font.h"
#include "pclrender/command_values.h"
#include "pclrender/interpreter.h"

namespace pclrender {
namespace {

// What a downloaded character takes, its bookkeeping counted: a character of no dots is not free.
std::size_t held_bytes(const BitmapCharacter& character) {
  // At 64 bytes each, the 16 MiB of kMaxFontBytes admits at most 262,144 characters without dots.
  constexpr std::size_t kPerCharacter = 64;
  return character.bitmap->bits.size() + kPerCharacter;
}

}  // namespace

// Choosing the font already active changes nothing, so an hmi_ set apart from the font survives; a
// real switch replaces it with the new font's advance.
void Interpreter::select_font(int which) {
  if (active_font_ == which) return;
  active_font_ = which;
  font_index_ = -1;
  hmi_ = font_advance();
}

// The horizontal motion that the current font gives.
double Interpreter::font_advance() const {
  // A number with no downloaded font behind it, or a pitch of 0, falls through to the printer font
  // that the characteristics select.
  const DownloadedFont* d = current_downloaded_font();
  if (d && d->pitch_dots > 0) return d->pitch_dots;
  return select_printer_font(fonts_[active_font_]).style.cell_width;
}

const Interpreter::DownloadedFont* Interpreter::current_downloaded_font() const {
  int id = fonts_[active_font_].downloaded;
  if (id < 0) return nullptr;
  auto found = downloaded_.find(id);
  return found == downloaded_.end() ? nullptr : &found->second;
}

// The index is kept until a font change or eject() sets it to -1, so the note below counts
// lookups, not characters.
std::uint16_t Interpreter::current_font_index() {
  if (font_index_ >= 0) return static_cast<std::uint16_t>(font_index_);
  PrinterFont font = select_printer_font(fonts_[active_font_]);
  if (!font.spacing_met) note("proportional font drawn at a fixed pitch");
  const FontStyle& style = font.style;
  // Equal styles share one entry in the page's list, even when a job switches back and forth
  // between them.
  auto found = std::find(page_.fonts.begin(), page_.fonts.end(), style);
  if (found == page_.fonts.end()) {
    page_.fonts.push_back(style);
    found = page_.fonts.end() - 1;
  }
  font_index_ = static_cast<int>(found - page_.fonts.begin());
  return static_cast<std::uint16_t>(font_index_);
}

void Interpreter::font_command(const Command& command, std::span<const unsigned char> data) {
  const Parameter& p = command.parameter;
  int which = command.parameterized == '(' ? 0 : 1;
  FontSelection& f = fonts_[which];
  if (command.group == 0) {
    if (p.letter == 'X') {
      f.downloaded = int_value(p);
      if (!downloaded_.contains(f.downloaded)) note("font selected by a number not downloaded");
    } else if (p.letter == '@') {
      note_command(command);
      return;
    } else {
      // The number and letter make one id: 8U gives 8 * 32 + (85 - 64) = 277.
      f.symbol_set = symbol_set_from_id(int_value(p) * 32 + (p.letter - 64));
      // Roman-8 for any other id means a substitute was chosen; asking for Roman-8 itself is not
      // noted.
      if (f.symbol_set == SymbolSet::roman_8 &&
          int_value(p) * 32 + (p.letter - 64) != static_cast<int>(SymbolSet::roman_8)) {
        note("symbol set drawn as Roman-8");
      }
    }
  } else if (command.group == 's') {
    switch (p.letter) {
      case 'P':
        f.proportional = int_value(p) == 1;
        break;
      case 'H':
        if (p.value > 0) f.pitch = std::clamp(p.value, 0.5, 100.0);
        break;
      case 'V':
        if (p.value > 0) f.height = std::min(p.value, 999.0);
        break;
      case 'S':
        f.style = int_value(p);
        break;
      case 'B':
        f.weight = int_value(p);
        break;
      case 'T':
        f.typeface = int_value(p);
        break;
      case 'W':
        // Returns before the reset below: downloading a character neither deselects a downloaded
        // font nor touches hmi_.
        font_download(command, data);
        return;
      default:
        note_command(command);
        return;
    }
    f.downloaded = -1;  // a selection by characteristics
  } else {
    note_command(command, data.size());
    return;
  }
  // A change to the inactive font waits for select_font(), which works out its index and advance
  // then.
  if (which == active_font_) {
    font_index_ = -1;
    hmi_ = font_advance();
  }
}

// Bitmap fonts in the download format: ESC )s#W holds the font header, ESC (s#W a character.
void Interpreter::font_download(const Command& command, std::span<const unsigned char> data) {
  if (command.parameterized == ')') {
    std::optional<FontHeader> header = parse_font_header(data);
    // Replacing a font adds no entry, so with 64 held a known font_id_ still passes while a new
    // one is refused.
    if (!header || (!downloaded_.contains(font_id_) && downloaded_.size() >= kMaxFonts)) {
      note("font header not taken");
      return;
    }
    DownloadedFont& font = downloaded_[font_id_];
    // The bytes are given back before the clear, while the glyphs can still be measured.
    for (const auto& [code, glyph] : font.glyphs) font_bytes_ -= held_bytes(glyph);
    font.glyphs.clear();
    font.pitch_dots = header->pitch_dots;
    font.proportional = header->proportional;
    return;
  }
  auto font = downloaded_.find(font_id_);
  std::optional<BitmapCharacter> character = parse_bitmap_character(data);
  // The order matters: held_bytes() may only see a character that was parsed.
  if (font == downloaded_.end() || !character ||
      font_bytes_ + held_bytes(*character) > kMaxFontBytes) {
    note("downloaded character not taken");
    return;
  }
  font_bytes_ += held_bytes(*character);
  font->second.glyphs[character_code_] = std::move(*character);
}

}  // namespace pclrender
