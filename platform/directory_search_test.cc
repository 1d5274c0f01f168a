/*
 * Checks find_matches against a temporary folder that each test fills anew with plain files, a
 * hidden file and a subfolder.
 */
#include "platform/directory_search.h"

#include <gtest/gtest.h>

#include "testsupport/test_support.h"

namespace platform {
namespace {

class DirectorySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.txt", "a.txt", "c.TXT", ".hidden.txt", "note1", "note2"}) {
      testing::write_file(dir_.file(name), "x");
    }
    // A folder with a matching name shows that the kind of entry counts, not only its name.
    std::filesystem::create_directory(dir_.file("d.txt"));
  }
  std::vector<std::string> names(const std::string& pattern) {
    std::vector<std::string> result;
    for (const std::string& match : find_matches(dir_.file(pattern))) {
      // The folder part differs from run to run, so only the last component is compared.
      result.push_back(std::filesystem::path(match).filename().string());
    }
    return result;
  }
  testing::TempDir dir_;
};

TEST_F(DirectorySearch, MatchesRegularFilesInSortedOrder) {
  using Names = std::vector<std::string>;
  // Case counts, so c.TXT is left out, as are the hidden file and the folder d.txt.
  EXPECT_EQ(names("*.txt"), (Names{"a.txt", "b.txt"}));
  EXPECT_EQ(names("*"), (Names{"a.txt", "b.txt", "c.TXT", "note1", "note2"}));
  EXPECT_EQ(names("note?"), (Names{"note1", "note2"}));
  EXPECT_EQ(names("note[2-9]"), (Names{"note2"}));
  EXPECT_EQ(names("[ab].txt"), (Names{"a.txt", "b.txt"}));
}

TEST_F(DirectorySearch, HiddenFilesMatchOnlyWhenNamedWhole) {
  EXPECT_EQ(names(".hidden.txt"), std::vector<std::string>{".hidden.txt"});
  EXPECT_TRUE(names("*hidden*").empty());
}

TEST_F(DirectorySearch, DirectoriesAndMissingNamesAreNoMatch) {
  EXPECT_TRUE(names("d.txt").empty());
  EXPECT_TRUE(names("missing").empty());
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(names("nodir/*.txt").empty());
}

}  // namespace
}  // namespace platform
