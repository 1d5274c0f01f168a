/*
 * Exercises JobFolder on real temporary directories: picking a free stem, cleaning up part files,
 * two filers competing, folders that cannot be opened, and shown paths. The filing tests use one
 * fixed time and the name "a", so that jobs compete for the same stems and only the sequence
 * number can tell them apart.
 */
#include "pclprinter/job_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pclprinter/job_name.h"
#include "testsupport/temp_dir.h"

namespace pclprinter {
namespace {

using platform::testing::read_file;
using platform::testing::TempDir;
using platform::testing::write_file;

constexpr std::time_t kWhen = 1'798'952'102;

std::string stem_of(std::time_t when, int sequence) { return job_stem(when, sequence, "a"); }

// The returned part file is still unnamed: unless the caller passes it to file(), it vanishes with
// its owner.
PartFile written(const JobFolder& folder, const std::string& bytes) {
  platform::Result<PartFile> part = folder.part_file();
  EXPECT_TRUE(part.ok());
  EXPECT_EQ(::write(part->fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return std::move(*part);
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(JobFolder, NeverReplacesAFileOfAnEarlierJob) {
  TempDir dir;
  platform::Result<JobFolder> folder = JobFolder::open(dir.path().string());
  ASSERT_TRUE(folder.ok());
  // A PDF, and the bytes kept of another job, with the stems the next jobs would take.
  std::string stem1 = stem_of(kWhen, 1);
  write_file(dir.path() / (stem1 + ".pdf"), "earlier");
  // A note alone must block its stem, though no PDF has it. With 1 taken by a PDF and 2 by a note,
  // the new job gets 3.
  write_file(dir.path() / (stem_of(kWhen, 2) + ".txt"), "note");
  PartFile part = written(*folder, "new");
  platform::Result<std::string> stem = folder->file(part, kWhen, "a", ".pdf");
  ASSERT_TRUE(stem.ok()) << stem.error().message();
  EXPECT_EQ(*stem, stem_of(kWhen, 3));
  EXPECT_EQ(read_file(dir.path() / (stem1 + ".pdf")), "earlier");
  EXPECT_EQ(read_file(dir.path() / (*stem + ".pdf")), "new");
  // Named, the part file is not removed with its owner.
  part = PartFile();
  // Assigning an empty PartFile ran remove() on the old one, which must find no name left to
  // unlink.
  EXPECT_EQ(read_file(dir.path() / (*stem + ".pdf")), "new");
}

TEST(JobFolder, AnUnnamedPartFileGoesWithItsOwner) {
  TempDir dir;
  platform::Result<JobFolder> folder = JobFolder::open(dir.path().string());
  ASSERT_TRUE(folder.ok());
  { PartFile part = written(*folder, "unfinished"); }
  // The inner scope has ended, so the destructor has already unlinked the temporary file.
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(JobFolder, TwoFilersAtOnceEachGetANameOfTheirOwn) {
  TempDir dir;
  constexpr int kJobs = 100;
  auto filer = [&dir](char who) {
    // Each thread opens the folder for itself, as separate programs would, so nothing but the file
    // system keeps them apart.
    platform::Result<JobFolder> folder = JobFolder::open(dir.path().string());
    ASSERT_TRUE(folder.ok());
    for (int i = 0; i < kJobs; ++i) {
      // The bytes are unique to each job, "x0" to "x99" and "y0" to "y99", so an overwritten file
      // would show as missing contents.
      PartFile part = written(*folder, std::string(1, who) + std::to_string(i));
      ASSERT_TRUE(folder->file(part, kWhen, "a", ".pdf").ok());
    }
  };
  std::thread first(filer, 'x');
  std::thread second(filer, 'y');
  first.join();
  second.join();
  std::set<std::string> contents;
  for (const std::string& name : names_in(dir.path())) {
    contents.insert(read_file(dir.path() / name));
  }
  // 200 names show that no part file was left over and no job is missing; 200 distinct contents
  // show that none was filed twice or replaced.
  EXPECT_EQ(names_in(dir.path()).size(), 2u * kJobs);
  EXPECT_EQ(contents.size(), 2u * kJobs);
}

TEST(JobFolder, RefusesAFolderItCannotUse) {
  TempDir dir;
  write_file(dir.path() / "file", "x");
  EXPECT_FALSE(JobFolder::open((dir.path() / "missing").string()).ok());
  // The path exists but is a regular file, which O_DIRECTORY refuses.
  EXPECT_FALSE(JobFolder::open((dir.path() / "file").string()).ok());
}

TEST(JobFolder, ShowsPathsAsTheFolderWasGiven) {
  TempDir dir;
  // The trailing slash must come back as it was given, not doubled.
  std::string given = dir.path().string() + "/";
  platform::Result<JobFolder> folder = JobFolder::open(given);
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder->shown("x.pdf"), given + "x.pdf");
}

}  // namespace
}  // namespace pclprinter
