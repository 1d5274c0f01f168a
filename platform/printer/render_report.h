#pragma once

#include <string>
#include <string_view>

namespace platform {

// What the renderer of a pdf: or png: job, run with -v, says beside its messages: the sheets it
// drew, and what it passed over. Only its other lines are the user's to see; from the count
// the job says where its pages went.
class RenderReport {
 public:
  // One line of the renderer's standard error, without its newline: false for a line of -v's,
  // which is kept here or dropped.
  bool for_the_user(std::string_view line);
  // "drawn into out/listing.pdf", "drawn into out/s-1.png to out/s-3.png"; empty when the
  // renderer drew nothing, and the pattern itself when it did not say how much it drew.
  std::string where_drawn(const std::string& output, bool png) const;

 private:
  int drawn_ = -1;  // not said
};

}  // namespace platform
