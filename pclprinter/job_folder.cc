/*
 * Files jobs in one folder by writing them under random temporary names and then renaming them to
 * the first free stem. PartFile owns the temporary name and unlinks it unless file() succeeded;
 * JobFolder holds the folder open, and files are created, renamed and removed relative to that
 * descriptor. Uniqueness rests on the exclusive create and the rename that refuses to replace, so
 * several programs can file into the folder at once.
 */
#include "pclprinter/job_folder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pclprinter/job_name.h"

namespace pclprinter {
namespace {

// Sequence numbers tried for a stem before the folder counts as one where none is free.
constexpr int kMaxSequence = 100'000;
constexpr int kPartTries = 100;
constexpr std::string_view kJobExtensions[] = {".pdf", ".pcl", ".txt"};

std::string part_name() {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char noise[6] = {};
  // Should the system give no random bytes, rand() is enough: O_EXCL in part_file() catches a
  // clash, and another name is tried.
  if (::getrandom(noise, sizeof noise, 0) != sizeof noise) {
    for (unsigned char& c : noise) c = static_cast<unsigned char>(std::rand());
  }
  std::string name = ".pclprinter-";
  for (unsigned char c : noise) name.push_back(kLetters[c % kLetters.size()]);
  return name + ".part";
}

// Renames without replacing; where the file system cannot, a link and an unlink do the same.
int rename_new(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two errors mean that the flag is not supported. Others, EEXIST among them, go back to
  // file() with errno intact.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // linkat() also fails with EEXIST when the name is there, so file() handles both ways alike.
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return -1;
  ::unlinkat(folder, from.c_str(), 0);
  return 0;
}

}  // namespace

PartFile::PartFile(PartFile&& other) noexcept
    : folder_(other.folder_), name_(std::move(other.name_)), fd_(std::move(other.fd_)) {
  // A moved-from string may keep its text; left there, the old owner's destructor would unlink the
  // new owner's file.
  other.name_.clear();
}

PartFile& PartFile::operator=(PartFile&& other) noexcept {
  if (this != &other) {
    remove();
    folder_ = other.folder_;
    name_ = std::move(other.name_);
    other.name_.clear();
    fd_ = std::move(other.fd_);
  }
  return *this;
}

void PartFile::remove() {
  // The folder descriptor is borrowed from the JobFolder, which must still be open when an unnamed
  // part file goes.
  if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  name_.clear();
  fd_.reset();
}

platform::Result<JobFolder> JobFolder::open(const std::string& path) {
  platform::OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return platform::last_error("open", path);
  if (::faccessat(fd.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return platform::last_error("access", path);
  }
  return JobFolder(path, std::move(fd));
}

std::string JobFolder::shown(const std::string& name) const {
  // "out" gives "out/x.pdf", "out/" gives the same without a second slash, and "." gives just
  // "x.pdf".
  if (path_.empty() || path_ == ".") return name;
  return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

platform::Result<PartFile> JobFolder::part_file() const {
  for (int attempt = 0; attempt < kPartTries; ++attempt) {
    std::string name = part_name();
    // Opened for reading too, since a job's bytes are read back through this descriptor to be
    // drawn.
    int fd = ::openat(fd_.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return PartFile(fd_.get(), std::move(name), platform::OwnedDescriptor(fd));
    if (errno != EEXIST) return platform::last_error("open", shown(name));
  }
  return platform::Error{{}, path_, 0, "no temporary name is free"};
}

bool JobFolder::stem_taken(const std::string& stem) const {
  for (std::string_view extension : kJobExtensions) {
    std::string name = stem + std::string(extension);
    // Not following links makes a dangling symbolic link count as taken.
    if (::faccessat(fd_.get(), name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return true;
  }
  return false;
}

platform::Result<std::string> JobFolder::file(PartFile& part, std::time_t when,
                                              std::string_view safe_name,
                                              std::string_view extension) const {
  // The data is flushed before the rename, so a crash cannot leave the final name on a file whose
  // bytes never reached the disk.
  if (::fdatasync(part.fd()) != 0) return platform::last_error("fsync", shown(part.name()));
  for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
    std::string stem = job_stem(when, sequence, safe_name);
    if (stem_taken(stem)) continue;
    std::string name = stem + std::string(extension);
    if (rename_new(fd_.get(), part.name(), name) == 0) {
      part.named();
      return stem;
    }
    // Another filer can take the name between stem_taken() and the rename; EEXIST then just moves
    // on to the next number.
    if (errno != EEXIST) return platform::last_error("rename", shown(name));
  }
  return platform::Error{{}, path_, 0, "no free name for the job"};
}

platform::Result<void> JobFolder::write_note(const std::string& stem,
                                             const std::string& text) const {
  std::string name = stem + ".txt";
  platform::OwnedDescriptor fd(
      ::openat(fd_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return platform::last_error("open", shown(name));
  std::string line = text + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t put = ::write(fd.get(), rest.data(), rest.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      // The error is captured before unlinkat(), which could overwrite errno.
      platform::Error error = platform::last_error("write", shown(name));
      ::unlinkat(fd_.get(), name.c_str(), 0);
      return error;
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  // Closing by hand lets a late write error be seen; release() keeps the destructor from closing
  // the descriptor again.
  if (::close(fd.release()) != 0) return platform::last_error("close", shown(name));
  return {};
}

}  // namespace pclprinter
