/*
 * Treats mode 7 alone as monochrome; any other number, known or not, gets the colour roles.
 */
#include "setup/setup_state.h"

namespace setup {

void set_display_from_video_mode(SetupState& state, int video_mode) {
  state.saved_video_mode = static_cast<std::uint16_t>(video_mode);
  state.is_monochrome = video_mode == kMonochromeVideoMode;
  state.roles = state.is_monochrome ? kMonochromeRoles : kColourRoles;
}

}  // namespace setup
