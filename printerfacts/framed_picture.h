#pragma once

namespace printerfacts {

// The picture job's page: a MacPaint picture, a raster dot for each pixel, inside a black frame
// of 8 dots on every side (a side byte across, 8 rows above and below).
inline constexpr int kPictureDotsAcross = 576;
inline constexpr int kPictureRows = 720;
inline constexpr int kFrameDots = 8;
inline constexpr int kFramedDotsAcross = kPictureDotsAcross + 2 * kFrameDots;
inline constexpr int kFramedDotsDown = kPictureRows + 2 * kFrameDots;

}  // namespace printerfacts
