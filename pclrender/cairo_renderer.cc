/*
 * Draws pages, whose marks are placed in dots, into one PDF or into a PNG for each sheet. For a
 * PDF, emit() has draw() put the marks on the document's surface, or masks in an ink picture when
 * beyond_vectors() finds too much on the page; for a PNG it draws grey paper or packed bits. Named
 * outputs are written as ReplacedFile objects, which finish() commits and abandon() drops. The
 * first failure stays in error_ and makes emit() refuse further pages; stream_ carries the
 * descriptor and the errno between cairo's write callback and fail().
 */
#include "pclrender/cairo_renderer.h"

#include <cairo-pdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pclrender/grey_png.h"
#include "pclrender/halftone.h"
#include "pclrender/mask_cache.h"
#include "pclrender/path_drawing.h"
#include "pclrender/png_writers.h"
#include "pclrender/sheet_mark.h"
#include "platform/file_descriptor_io.h"

namespace pclrender {
namespace {

// PDF surfaces are measured in points, 72 to the inch, and pages in dots.
constexpr double kPointsPerDot = 72.0 / kDotsPerInch;
// The widest and tallest image that cairo makes.
constexpr int kMaxImageSide = 32767;
constexpr int kMaxSheetNumber = 1'000'000'000;
// The most glyphs or rules that one cairo operation draws.
constexpr std::size_t kMaxRun = 4096;
// What cairo draws onto a one-bit sheet goes through bands of A8 of about this many bytes.
constexpr std::size_t kBandBytes = 1u << 20;
constexpr int kMinBandRows = 16;

// The errno that the stream keeps for the message: 0 when `done` went well.
int errno_of(const platform::Result<void>& done) { return done ? 0 : done.error().code; }

}  // namespace

// Cairo calls this with each piece of output. An error status returned here sticks to the surface,
// while the errno, which cairo has no place for, waits in the stream for fail().
cairo_status_t CairoRenderer::write_to_stream(void* closure, const unsigned char* data,
                                              unsigned int length) {
  auto* stream = static_cast<Stream*>(closure);
  // The name goes into the message elsewhere; the reason is kept here.
  platform::Result<void> written = platform::write_all(stream->fd, {data, length}, "");
  if (written) return CAIRO_STATUS_SUCCESS;
  stream->error = written.error().code;
  return CAIRO_STATUS_WRITE_ERROR;
}

// Replaces the first %d only: "out-%d.png" and 12 give "out-12.png". A pattern without %d comes
// back unchanged for each number.
std::string png_name(const std::string& pattern, int number) {
  std::string name = pattern;
  std::size_t at = name.find("%d");
  if (at != std::string::npos) name.replace(at, 2, std::to_string(number));
  return name;
}

// Only PNG output asks for writer threads; a PDF is written by cairo on the calling thread.
CairoRenderer::CairoRenderer(Kind kind, std::string target, double dpi, int fd, PngShades shades)
    : kind_(kind),
      target_(std::move(target)),
      dpi_(dpi),
      shades_(shades),
      stream_(std::make_unique<Stream>()),
      fonts_(std::make_unique<FontLibrary>()),
      masks_(std::make_unique<MaskCache>()),
      glyphs_(std::make_unique<GlyphBitmaps>()),
      writers_(
          std::make_unique<PngWriters>(kind == Kind::png ? PngWriters::threads_for_machine() : 0)) {
  stream_->fd = fd;
}

// The stream lives on the heap, so the address that cairo holds as its closure stays valid when
// the renderer moves. The source's pdf_ is cleared, or both destructors would destroy one surface.
CairoRenderer::CairoRenderer(CairoRenderer&& other) noexcept
    : kind_(other.kind_),
      target_(std::move(other.target_)),
      dpi_(other.dpi_),
      shades_(other.shades_),
      stream_(std::move(other.stream_)),
      file_(std::move(other.file_)),
      sheets_(std::move(other.sheets_)),
      sheet_numbers_(std::move(other.sheet_numbers_)),
      job_(other.job_),
      pdf_(other.pdf_),
      fonts_(std::move(other.fonts_)),
      masks_(std::move(other.masks_)),
      glyphs_(std::move(other.glyphs_)),
      writers_(std::move(other.writers_)),
      pages_written_(other.pages_written_),
      error_(std::move(other.error_)) {
  other.pdf_ = nullptr;
}

CairoRenderer::~CairoRenderer() {
  if (pdf_) cairo_surface_destroy(pdf_);
}

// The descriptor serves only for an empty path; otherwise open_pdf() puts the file's own in its
// place. PDF coordinates stay in dots, hence the fixed resolution.
CairoRenderer CairoRenderer::pdf(std::string path, int fd) {
  return CairoRenderer(Kind::pdf, std::move(path), kDotsPerInch, fd);
}

// No descriptor is given, as emit() sets the stream to a new file for each sheet.
CairoRenderer CairoRenderer::png(std::string pattern, double dpi, PngShades shades) {
  return CairoRenderer(Kind::png, std::move(pattern), dpi, -1, shades);
}

// Keeps the first failure, since later ones are often its consequences, and prefers the stream's
// errno to cairo's more general status. Returns false so that callers can return its result
// directly.
bool CairoRenderer::fail(const std::string& what, cairo_status_t status) {
  if (error_.empty()) {
    error_ = what + ": " +
             (stream_ && stream_->error ? std::strerror(stream_->error)
                                        : cairo_status_to_string(status));
  }
  return false;
}

bool CairoRenderer::fail_fonts() {
  if (error_.empty()) error_ = fonts_->error();
  return false;
}

// Compares device and inode, not names, so that a link or another spelling of the path is still
// recognised as the job. A path where nothing exists is not the job.
bool CairoRenderer::names_job(const std::string& path) const {
  struct stat there {};
  return job_ && ::stat(path.c_str(), &there) == 0 && there.st_dev == job_->device &&
         there.st_ino == job_->inode;
}

bool CairoRenderer::refuse_job_file(const std::string& path) {
  if (!names_job(path)) return false;
  if (error_.empty()) error_ = path + ": is the job being drawn; name another output with -o";
  return true;
}

// Called by emit() for the first page, so a run without pages makes no file. The size given here
// is that of the first page; emit() sets it again for each one.
bool CairoRenderer::open_pdf(double width, double height) {
  std::string name = target_.empty() ? "standard output" : target_;
  if (!target_.empty()) {
    if (refuse_job_file(target_)) return false;
    file_ = std::make_unique<ReplacedFile>(target_);
    stream_->fd = file_->fd();
    if (stream_->fd < 0) {
      stream_->error = file_->error();
      return fail(name, CAIRO_STATUS_WRITE_ERROR);
    }
  }
  pdf_ = cairo_pdf_surface_create_for_stream(write_to_stream, stream_.get(), width, height);
  // Cairo returns a surface object even when it fails, so the status tells and not a null pointer.
  cairo_status_t status = cairo_surface_status(pdf_);
  if (status != CAIRO_STATUS_SUCCESS) return fail(name, status);
  cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_CREATOR, "pclrender");
  return true;
}

// Decides whether a PDF page becomes a picture instead of vectors. Besides the marks it counts
// changes between neighbours, because each change of font or shade ends a run in draw_text() or
// draw_rules(): fonts 1, 1, 2, 1 make two changes. The loops start at 1, so empty lists count
// nothing, and stop once the limit is passed.
bool CairoRenderer::beyond_vectors(const Page& page) {
  if (page.marks() > kMaxVectorMarks) return true;
  std::size_t changes = 0;
  for (std::size_t i = 1; i < page.text.size() && changes <= kMaxVectorChanges; ++i) {
    changes += page.text[i].font != page.text[i - 1].font;
  }
  for (std::size_t i = 1; i < page.rules.size() && changes <= kMaxVectorChanges; ++i) {
    changes += page.rules[i].black != page.rules[i - 1].black;
  }
  if (changes > kMaxVectorChanges) return true;
  std::unordered_set<const Bitmap*> pictures;
  std::size_t bytes = 0;
  for (const ImageMark& image : page.images) {
    // A bitmap shared by several marks is counted once, by its address.
    if (pictures.insert(image.bitmap.get()).second) bytes += image.bitmap->bits.size();
  }
  return bytes > kMaxVectorPictureBytes;
}

// Puts a page on any of the surfaces, in painting order: pictures, rules, paths, then text over
// them all. Scale turns dots into the surface's units, and the save and restore leave the caller's
// state as it was.
void CairoRenderer::draw(cairo_t* cr, const Page& page, double scale, Surface surface) {
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  // Without antialiasing an edge pixel takes the full shade or none; partial coverage would
  // otherwise count as grey ink and be dithered.
  if (surface == Surface::ink_alpha || surface == Surface::one_bit) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  }
  if (surface == Surface::one_bit) {
    // Cairo's antialias setting for shapes does not reach glyphs, which follow the font options.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
  }
  // Set after the scaling, so the rectangle is in dots; marks are cut at the printable area.
  cairo_rectangle(cr, page.printable.x, page.printable.y, page.printable.width,
                  page.printable.height);
  cairo_clip(cr);
  draw_images(cr, page, surface);
  draw_rules(cr, page, surface);
  draw_paths(cr, page, surface);
  // Set again because the rules have changed both source and operator. On paper_alpha the alpha is
  // brightness, so black text takes it away with DEST_OUT instead of adding it.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_operator(
      cr, surface == Surface::paper_alpha ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
  draw_text(cr, page, surface);
  cairo_restore(cr);
}

void CairoRenderer::draw_images(cairo_t* cr, const Page& page, Surface surface) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_operator(
      cr, surface == Surface::paper_alpha ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
  for (const ImageMark& image : page.images) {
    const Bitmap& bitmap = *image.bitmap;
    // What no image can hold draws nothing, rather than putting `cr` in an error.
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > kMaxImageSide ||
        bitmap.height > kMaxImageSide) {
      continue;
    }
    cairo_surface_t* mask = masks_->mask(image.bitmap);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) continue;
    cairo_save(cr);
    // The picture is scaled, then turned about its own top left corner, then moved to its place.
    // With y running down, the negative angle makes each turn a quarter anticlockwise.
    cairo_translate(cr, image.x, image.y);
    cairo_rotate(cr, -image.turns * M_PI / 2);
    cairo_scale(cr, image.scale, image.scale);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    // Enlarged dots keep hard edges; a smoothing filter would blend neighbouring dots into greys.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
    // An image holds no surface once drawn; a PDF page keeps them until it is written.
    if (surface != Surface::pdf) masks_->trim();
  }
}

// Draws into packed bits directly and leaves to cairo only the pictures that draw_bitmap() does
// not take. A page with paths or turned marks goes through cairo as a whole, as its order could
// not be kept otherwise.
void CairoRenderer::draw_one_bit(OneBitPage& sheet, const Page& page, double scale) {
  sheet.clip_to(page.printable.x * scale, page.printable.y * scale, page.printable.width * scale,
                page.printable.height * scale);
  const bool turned = std::any_of(page.text.begin(), page.text.end(),
                                  [](const TextMark& m) { return m.turns != 0; }) ||
                      std::any_of(page.images.begin(), page.images.end(),
                                  [](const ImageMark& m) { return m.turns != 0; });
  if (!page.paths.empty() || turned) {
    // Vector graphics may paint white over what lies beneath, and turned text and pictures are
    // turned by cairo: the whole sheet goes through cairo, band by band, in its order.
    draw_in_bands(sheet, page, scale, Bands::whole_sheet);
    return;
  }
  // Pictures, then rules over them, then text over both, as draw() puts them. Each picture only
  // adds ink, so those that cairo draws may come after the others.
  Page for_cairo;
  // The size limits are those of draw_images(), so a picture is skipped on either route alike.
  for (const ImageMark& image : page.images) {
    const Bitmap& bitmap = *image.bitmap;
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > kMaxImageSide ||
        bitmap.height > kMaxImageSide) {
      continue;
    }
    if (!sheet.draw_bitmap(bitmap, image.x * scale, image.y * scale, image.scale * scale)) {
      for_cairo.images.push_back(image);
    }
  }
  // for_cairo has pictures and a clip but no rules, paths or text, so draw() adds nothing else to
  // the bands.
  for_cairo.printable = page.printable;
  // Must come before the rules: a white rule has to cover these pictures too.
  if (!for_cairo.images.empty()) draw_in_bands(sheet, for_cairo, scale, Bands::pictures);
  for (const Rule& rule : page.rules) {
    sheet.fill(rule.x * scale, rule.y * scale, rule.width * scale, rule.height * scale,
               ink_level(rule.black));
  }
  for (const TextMark& mark : page.text) {
    const FontStyle& style = page.fonts[mark.font];
    FontLibrary::GlyphRef ref = fonts_->glyph(style, mark.code);
    if (!fonts_->ok()) return;  // the sheet fails: see emit()
    const GlyphBitmaps::Glyph& glyph =
        glyphs_->glyph(fonts_->face(ref.face), fonts_->matrix(ref.face, style), scale, ref.index);
    if (!glyph.bitmap) continue;
    // The position is rounded to whole pixels, halves upwards (10.4 gives 10, 10.5 gives 11), so
    // one cached bitmap serves a glyph wherever it stands. A glyph without a bitmap has been
    // passed over above.
    sheet.draw_bitmap(*glyph.bitmap, std::floor(mark.x * scale + 0.5) + glyph.left,
                      std::floor(mark.y * scale + 0.5) + glyph.top, 1);
  }
}

// Each band draws the pictures that reach into it, or the whole sheet.
void CairoRenderer::draw_in_bands(OneBitPage& sheet, const Page& part, double scale,
                                  Bands bands_draw) {
  const int width = sheet.width();
  // A width of 4959 gives 1048576 / 4960, so 211 rows; a width of 100000 would give 10 and is
  // raised to 16. The added 1 keeps the divisor above zero.
  const int band_rows =
      std::max(kMinBandRows, static_cast<int>(kBandBytes / static_cast<std::size_t>(width + 1)));
  // Rounded up so that the last, partly used band is counted: 7016 rows in bands of 211 need 34.
  const int bands = (sheet.height() + band_rows - 1) / band_rows;
  std::vector<Page> pieces(static_cast<std::size_t>(bands));
  // Turns a height in dots into a band number. The clamp puts what lies above or below the sheet
  // into the first or last band, so the index stays within pieces.
  auto band_of = [&](double y) {
    double band = std::floor(y * scale / band_rows);
    return static_cast<int>(std::clamp(band, 0.0, static_cast<double>(bands - 1)));
  };
  auto reach = [&](double top, double bottom) { return std::pair{band_of(top), band_of(bottom)}; };
  for (const ImageMark& image : part.images) {
    if (bands_draw == Bands::whole_sheet) break;
    // Height alone is enough, because draw_one_bit() sends turned pictures by the whole_sheet way.
    double extent = image.scale * std::max(image.bitmap->height, 1);
    // The extra dot on each side allows for rounding at the edges. At scale 1 with bands of 211
    // rows, a picture at 200 that is 100 high reaches from 199 to 301 and goes into bands 0 and 1.
    auto [first, last] = reach(image.y - 1, image.y + extent + 1);
    for (int b = first; b <= last; ++b) pieces[static_cast<std::size_t>(b)].images.push_back(image);
  }
  cairo_surface_t* band = cairo_image_surface_create(CAIRO_FORMAT_A8, width, band_rows);
  if (cairo_surface_status(band) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(band);
    throw std::bad_alloc();
  }
  unsigned char* data = cairo_image_surface_get_data(band);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(band));
  for (int b = 0; b < bands; ++b) {
    Page& piece = pieces[static_cast<std::size_t>(b)];
    // A band that no picture reaches would add no ink.
    if (bands_draw == Bands::pictures && piece.images.empty()) continue;
    piece.printable = part.printable;
    // One surface serves all bands, so the ink of the last must be wiped. Cairo needs the flush
    // before its memory is touched and the dirty mark afterwards.
    cairo_surface_flush(band);
    std::memset(data, 0, stride * static_cast<std::size_t>(band_rows));
    cairo_surface_mark_dirty(band);
    cairo_t* cr = cairo_create(band);
    // Brings the band's first row to row 0: band 2 of 211 rows is moved up by 422. It precedes the
    // scaling in draw(), so it counts in pixels.
    cairo_translate(cr, 0, -static_cast<double>(b) * band_rows);
    draw(cr, bands_draw == Bands::whole_sheet ? part : piece, scale, Surface::one_bit);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before the sheet reads it.
    cairo_surface_flush(band);
    // Gives the band's list of pictures back before the next band is drawn.
    piece = Page{};
    // Rules of a whole sheet may be grey and need dithering; the bands of pictures hold plain
    // black ink.
    if (bands_draw == Bands::whole_sheet) {
      sheet.add_dithered_ink(data, stride, b * band_rows, band_rows);
    } else {
      sheet.add_ink(data, stride, b * band_rows, band_rows);
    }
  }
  cairo_surface_destroy(band);
}

// Rules in order; a fill is opaque, even a white one. In a picture of ink, and on a PDF page of
// many rules, a run of one shade is one path, of kMaxRun rules at most.
void set_shade_source(cairo_t* cr, float black, Surface surface) {
  // A shade of 0.25 becomes alpha 0.75 as paper brightness, alpha 0.25 as ink, and a grey of 0.75
  // in colour.
  if (surface == Surface::paper_alpha) {
    cairo_set_source_rgba(cr, 0, 0, 0, 1 - black);
  } else if (surface == Surface::ink_alpha || surface == Surface::one_bit) {
    cairo_set_source_rgba(cr, 0, 0, 0, black);
  } else {
    cairo_set_source_rgb(cr, 1 - black, 1 - black, 1 - black);
  }
}

void CairoRenderer::draw_rules(cairo_t* cr, const Page& page, Surface surface) {
  bool together = surface == Surface::ink_alpha || surface == Surface::one_bit ||
                  (surface == Surface::pdf && page.rules.size() > kMaxSeparateRules);
  // White ink has alpha 0, which OVER would leave without effect. SOURCE replaces what lies
  // beneath, so a white rule erases it.
  if (surface == Surface::paper_alpha || surface == Surface::ink_alpha ||
      surface == Surface::one_bit) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  }
  for (std::size_t i = 0; i < page.rules.size();) {
    float black = page.rules[i].black;
    set_shade_source(cr, black, surface);
    // The first rule is taken without a test, so the outer loop moves on each time. Shades 1, 1,
    // 0, 1 make three fills when taken together and four when not.
    std::size_t j = i;
    do {
      const Rule& rule = page.rules[j++];
      cairo_rectangle(cr, rule.x, rule.y, rule.width, rule.height);
    } while (together && j < page.rules.size() && j - i < kMaxRun && page.rules[j].black == black);
    cairo_fill(cr);
    i = j;
  }
}

// Text in runs of one face and font, each glyph at its own cell; a long run in pieces, so that
// no run holds the glyphs of a whole sheet at once.
void CairoRenderer::draw_text(cairo_t* cr, const Page& page, Surface surface) {
  // A PDF gets the characters along with the glyphs, so that its text can be searched and copied;
  // other surfaces need only the shapes.
  const bool text_as_text = surface == Surface::pdf;
  std::vector<cairo_glyph_t> glyphs;
  std::string utf8;
  std::vector<cairo_text_cluster_t> clusters;
  std::size_t i = 0;
  while (i < page.text.size()) {
    const FontStyle& style = page.fonts[page.text[i].font];
    // One font style may draw on several faces, so the first glyph fixes the face for the run.
    int face = fonts_->glyph(style, page.text[i].code).face;
    glyphs.clear();
    utf8.clear();
    clusters.clear();
    std::size_t j = i;
    for (; j < page.text.size() && j - i < kMaxRun && page.text[j].font == page.text[i].font &&
           page.text[j].turns == page.text[i].turns;
         ++j) {
      FontLibrary::GlyphRef ref = fonts_->glyph(style, page.text[j].code);
      // A glyph from another face begins the next run. The first glyph agrees with its own face,
      // so a run is empty only when the fonts have failed, and then the outer loop ends below.
      if (ref.face != face || !fonts_->ok()) break;
      glyphs.push_back({ref.index, page.text[j].x, page.text[j].y});
      if (text_as_text) {
        // Written as UTF-8 of one to three bytes, enough for codes up to 0xFFFF: 0xE9 becomes C3
        // A9 and 0x20AC becomes E2 82 AC.
        auto c = static_cast<std::uint32_t>(page.text[j].code);
        std::size_t before = utf8.size();
        if (c < 0x80) {
          utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
          utf8 += static_cast<char>(0xC0 | (c >> 6));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          utf8 += static_cast<char>(0xE0 | (c >> 12));
          utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        // Each cluster ties one glyph to the bytes just added. Cairo refuses the text if the
        // clusters do not add up to all bytes and glyphs.
        clusters.push_back({static_cast<int>(utf8.size() - before), 1});
      }
    }
    if (!fonts_->ok()) break;  // the sheet fails: see emit()
    cairo_set_font_face(cr, fonts_->face(face));
    cairo_matrix_t matrix = fonts_->matrix(face, style);
    // Turning the font matrix and not the context turns each glyph about its own origin and leaves
    // the positions as they are.
    if (page.text[i].turns != 0) cairo_matrix_rotate(&matrix, -page.text[i].turns * M_PI / 2);
    cairo_set_font_matrix(cr, &matrix);
    if (text_as_text) {
      cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), clusters.data(),
                             static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
    } else {
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
    i = j;
  }
}

// The new surface is blank, which means no ink. The caller owns the surface returned and must
// destroy it.
cairo_surface_t* CairoRenderer::ink_picture(const Page& page) {
  constexpr double kScale = kPictureDpi / kDotsPerInch;
  // Drawn as grey ink first: cairo draws into A8 many times faster than into A1.
  cairo_surface_t* ink = cairo_image_surface_create(
      CAIRO_FORMAT_A8, static_cast<int>(std::lround(page.width * kScale)),
      static_cast<int>(std::lround(page.height * kScale)));
  cairo_t* cr = cairo_create(ink);
  draw(cr, page, kScale, Surface::ink_alpha);
  cairo_destroy(cr);
  cairo_surface_t* picture = halftone(ink);
  cairo_surface_destroy(ink);
  return picture;
}

bool CairoRenderer::emit(const Page& page) {
  // After a failure no more pages are drawn; finish() then drops the output.
  if (!error_.empty()) return false;
  if (kind_ == Kind::pdf) {
    double width = page.width * kPointsPerDot;
    double height = page.height * kPointsPerDot;
    if (!pdf_ && !open_pdf(width, height)) return false;
    // Must precede the drawing, as cairo applies the size to the page being started.
    cairo_pdf_surface_set_size(pdf_, width, height);
    cairo_t* cr = cairo_create(pdf_);
    cairo_surface_t* picture = nullptr;
    if (beyond_vectors(page)) {
      picture = ink_picture(page);
      // Comes to 72 / kPictureDpi points for each pixel of the picture, so the picture covers the
      // page exactly as the vectors would.
      cairo_scale(cr, kPointsPerDot * kDotsPerInch / kPictureDpi,
                  kPointsPerDot * kDotsPerInch / kPictureDpi);
      cairo_pattern_t* ink = cairo_pattern_create_for_surface(picture);
      cairo_pattern_set_filter(ink, CAIRO_FILTER_NEAREST);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_mask(cr, ink);
      cairo_pattern_destroy(ink);
      ++pages_pictured_;
    } else {
      draw(cr, page, kPointsPerDot, Surface::pdf);
    }
    cairo_show_page(cr);
    // Taken before the context is destroyed, which would lose it.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (picture) {
      if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(picture);
      cairo_surface_destroy(picture);
    }
    masks_->trim();  // only once cairo has written the sheet's images
    // draw_text() merely stops when a font fails and leaves cairo without an error, so the fonts
    // have to be asked separately.
    if (!fonts_->ok()) return fail_fonts();
    // A failed write shows on the surface, not necessarily on the context.
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(pdf_);
    if (status != CAIRO_STATUS_SUCCESS) {
      return fail(target_.empty() ? "standard output" : target_, status);
    }
    ++pages_written_;
    return true;
  }
  double scale = dpi_ / kDotsPerInch;
  int width = static_cast<int>(std::lround(page.width * scale));
  int height = static_cast<int>(std::lround(page.height * scale));
  std::string name = png_name(target_, page.number);
  if (refuse_job_file(name)) return false;
  // A sheet that failed on a writer thread is reported here, before more work is spent on the
  // next.
  if (std::optional<PngWriters::Failure> failure = writers_->failed()) return fail_sheet(*failure);
  auto file = std::make_unique<ReplacedFile>(name);
  *stream_ = Stream{file->fd(), file->error()};
  // The stream has just taken the file's errno, which fail() puts into the message.
  if (file->fd() < 0) return fail(name, CAIRO_STATUS_WRITE_ERROR);
  if (shades_ == PngShades::one_bit) {
    OneBitPage sheet(width, height);
    draw_one_bit(sheet, page, scale);
    masks_->trim();
    if (!fonts_->ok()) return fail_fonts();
    // The writer gets a bare pointer, while sheets_ below becomes the owner. Moving the unique_ptr
    // leaves the file at its address, and it must live until writers_->wait() has returned.
    writers_->write(std::move(sheet), file.get(), sheet_mark(target_, page.number));
  } else {
    cairo_status_t status = write_grey_sheet(page, scale, width, height);
    if (!fonts_->ok()) return fail_fonts();
    // Closed at once, because an error of an earlier write may appear only on closing. The file is
    // committed later, with the others, in finish().
    if (status == CAIRO_STATUS_SUCCESS && (stream_->error = errno_of(file->close())) != 0) {
      status = CAIRO_STATUS_WRITE_ERROR;
    }
    if (status != CAIRO_STATUS_SUCCESS) return fail(name, status);
  }
  sheets_.push_back(std::move(file));
  sheet_numbers_.push_back(page.number);
  ++pages_written_;
  return true;
}

cairo_status_t CairoRenderer::write_grey_sheet(const Page& page, double scale, int width,
                                               int height) {
  std::string mark = sheet_mark(target_, page.number);
  // The paper's brightness as a grey picture.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  // The default source is opaque black, so this sets alpha to 1, full brightness: white paper.
  // Text then lowers it to 0.
  cairo_paint(cr);
  draw(cr, page, scale, Surface::paper_alpha);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  masks_->trim();
  // A sheet with missing text is not encoded; emit() sees the font failure before it looks at the
  // status.
  if (status == CAIRO_STATUS_SUCCESS && fonts_->ok()) {
    status = write_grey_png(surface, write_to_stream, stream_.get(), mark);
  }
  cairo_surface_destroy(surface);
  return status;
}

// Hands the writer's errno to the stream, where fail() looks first.
bool CairoRenderer::fail_sheet(const PngWriters::Failure& failure) {
  stream_->error = failure.error;
  return fail(failure.path, failure.status);
}

bool CairoRenderer::commit_png_sheets() {
  // Nothing is committed until the writers are done with every sheet and none has failed.
  if (std::optional<PngWriters::Failure> failure = writers_->wait()) return fail_sheet(*failure);
  for (std::unique_ptr<ReplacedFile>& sheet : sheets_) {
    stream_->error = errno_of(sheet->commit());
    if (stream_->error != 0) return fail(sheet->path(), CAIRO_STATUS_WRITE_ERROR);
  }
  sheets_.clear();
  return true;
}

// The files of sheets 1, 2 ... under the pattern that this job did not draw, up to the first
// missing one past its last sheet. Only an earlier job's own sheets go, never the job.
void CairoRenderer::remove_other_sheets() {
  if (sheet_numbers_.empty()) return;
  // Sheets may have been emitted in any order; the binary search and the last number need them
  // sorted.
  std::sort(sheet_numbers_.begin(), sheet_numbers_.end());
  int last = sheet_numbers_.back();
  for (int number = 1; number < kMaxSheetNumber; ++number) {
    if (std::binary_search(sheet_numbers_.begin(), sheet_numbers_.end(), number)) continue;
    std::string name = png_name(target_, number);
    struct stat there {};
    // lstat looks at the name itself, so a link counts as present even when its target is gone.
    // After sheets 2 and 4, a missing 1 or 3 is passed over, and the first missing number from 5
    // on ends the search.
    if (::lstat(name.c_str(), &there) != 0) {
      if (number > last) return;
      continue;
    }
    if (!names_job(name)) remove_marked_sheet(name, sheet_mark(target_, number));
  }
}

bool CairoRenderer::finish() {
  if (!error_.empty()) {
    abandon();
    return false;
  }
  if (kind_ == Kind::png) {
    // Old sheets are removed only after the new ones are committed, so a failed commit leaves them
    // there.
    if (!commit_png_sheets()) return false;
    remove_other_sheets();
    return true;
  }
  // No page was emitted, so no file was opened and there is nothing to commit.
  if (!pdf_) return true;
  std::string name = target_.empty() ? "standard output" : target_;
  // Cairo writes the remaining part of the PDF here, through the callback, so a full disk may show
  // only now. The status must be read before the surface is destroyed.
  cairo_surface_finish(pdf_);
  cairo_status_t status = cairo_surface_status(pdf_);
  cairo_surface_destroy(pdf_);
  pdf_ = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) return fail(name, status);
  // Standard output has no file to commit.
  if (file_) {
    stream_->error = errno_of(file_->commit());
    file_.reset();
    if (stream_->error != 0) return fail(name, CAIRO_STATUS_WRITE_ERROR);
  }
  return error_.empty();
}

void CairoRenderer::abandon() {
  writers_->wait();  // the sheets under way are written before their files go
  sheets_.clear();
  // Finishing still writes through the stream's descriptor, so file_ must be released after it.
  if (pdf_) {
    cairo_surface_finish(pdf_);  // into the temporary file, which then goes
    cairo_surface_destroy(pdf_);
    pdf_ = nullptr;
  }
  file_.reset();
}

}  // namespace pclrender
