/*
 * Checks what a default-constructed state holds and which display type and roles four video modes
 * lead to.
 */
#include "setup/setup_state.h"

#include <gtest/gtest.h>

namespace setup {
namespace {

TEST(SetupState, FreshStateIsTheEmptyConfiguration) {
  SetupState state;
  EXPECT_EQ(state.current_item, 0);
  for (std::uint8_t mark : state.selected) EXPECT_EQ(mark, 0);
  EXPECT_EQ(state.copy_count_text, "   1");
  // The list holds pointers, so the seven strings are read in place, not copied.
  for (const std::string* setting :
       {&state.landscape_font_cmd, &state.portrait_font_cmd, &state.emulation_cmd,
        &state.orientation_cmd, &state.paper_size_cmd, &state.copy_count_cmd, &state.printer_cmd}) {
    EXPECT_TRUE(setting->empty());
  }
}

TEST(SetupState, RolesFollowTheVideoModeAtStart) {
  struct Case {
    int mode;
    bool monochrome;
    AttributeRoles roles;
  };
  // Modes 2 and 0 show that a mode need not be 3 to get the colour roles. The attributes are
  // written out as numbers, so changing a role constant fails here.
  const Case cases[] = {
      {7, true, {0x07, 0x01, 0x0F, 0x70, 0x0F}},
      {3, false, {0x02, 0x20, 0x03, 0x30, 0x0B}},
      {2, false, {0x02, 0x20, 0x03, 0x30, 0x0B}},
      {0, false, {0x02, 0x20, 0x03, 0x30, 0x0B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetupState state;
    set_display_from_video_mode(state, c.mode);
    EXPECT_EQ(state.saved_video_mode, c.mode);
    EXPECT_EQ(state.is_monochrome, c.monochrome);
    // AttributeRoles defines no equality operator, so its fields are compared one by one.
    EXPECT_EQ(state.roles.attr_normal, c.roles.attr_normal);
    EXPECT_EQ(state.roles.attr_selected, c.roles.attr_selected);
    EXPECT_EQ(state.roles.attr_label, c.roles.attr_label);
    EXPECT_EQ(state.roles.attr_current, c.roles.attr_current);
    EXPECT_EQ(state.roles.attr_title, c.roles.attr_title);
  }
}

}  // namespace
}  // namespace setup
