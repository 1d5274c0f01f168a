/*
 * Opens or examines a path while deciding itself which symbolic links may be followed. walk_path
 * goes through the path name by name, holding a descriptor of the folder reached, and puts the
 * names of each permitted link's target in the link's place. It ends with a folder and a last
 * name, which open_guarded and stat_guarded use relative to that folder, so the folders are not
 * looked up a second time.
 */
#include "platform/guarded_path.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "platform/user_name.h"

namespace platform {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
// How often an open is tried again when the name it was to open has turned into a link.
constexpr int kMostSwaps = 8;

// The names of a path in order; a trailing slash asks for the folder itself.
std::deque<std::string> names_of(const std::string& path) {
  // "/a//b/" gives "a", "b" and ".": empty names are skipped, and the final "." makes b a folder
  // to be entered.
  std::deque<std::string> names;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) names.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (!path.empty() && path.back() == '/') names.emplace_back(".");
  return names;
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool on_proc(int folder) {
  struct statfs info {};
  return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// Whether the rule lets the link `link`, found in `folder`, be followed; an error that says
// why not.
Result<void> may_follow(int folder, const struct stat& link, const std::string& shown,
                        const std::string& folder_shown, const std::string& path) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return last_error("fstat", path);
  // In a folder of root's that everyone may write, your own links and root's are followed and
  // another user's gives EACCES. In a folder only its owner may write, every link is followed.
  bool shared = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (!shared || link.st_uid == ::geteuid() || link.st_uid == info.st_uid) return {};
  return Error{"open", path, EACCES,
               "the symbolic link " + shown + " is user " + user_name(link.st_uid) + "'s, in " +
                   (folder_shown.empty() ? "." : folder_shown) +
                   ", which other users may write: a link there is followed only when it is "
                   "yours or the folder owner's"};
}

Result<std::string> link_target(int link, const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    // The empty name reads the link that the descriptor holds, the same one whose owner was
    // checked, even if its name has changed since.
    ssize_t got = ::readlinkat(link, "", target.data(), target.size());
    if (got < 0) return last_error("readlink", path);
    // A result that fills the buffer may be cut short, so 256 bytes lead to another try with 512.
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

OwnedDescriptor open_root() {
  return OwnedDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

Result<PathEnd> walk_path(const std::string& path, LastLink last) {
  if (path.empty()) return Error{"open", path, ENOENT, {}};
  std::deque<std::string> left = names_of(path);
  bool absolute = path.front() == '/';
  PathEnd end;
  end.folder = absolute ? open_root() : OwnedDescriptor(::open(".", O_PATH | O_CLOEXEC));
  if (!end.folder) return last_error("open", path);
  std::string folder_shown = absolute ? "/" : "";
  int links = 0;
  for (;;) {
    if (left.empty()) {  // the folder itself: "/", or a link to "/"
      end.name = ".";
      end.shown = folder_shown;
      return end;
    }
    std::string name = std::move(left.front());
    left.pop_front();
    bool is_last = left.empty();
    std::string shown = joined(folder_shown, name);
    // O_NOFOLLOW with O_PATH opens a link itself, so that it can be examined before anything
    // follows it.
    OwnedDescriptor step(::openat(end.folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    // A missing last name is no error here: the open that comes next may be there to create it.
    if (!step && errno == ENOENT && is_last) {
      end.name = std::move(name);
      end.shown = std::move(shown);
      return end;
    }
    if (!step) return last_error("open", path);
    struct stat info {};
    if (::fstat(step.get(), &info) != 0) return last_error("fstat", path);
    // Links in the middle are followed whatever `last` says; after a trailing slash the last link
    // is one of these, since "." comes behind it.
    if (S_ISLNK(info.st_mode) && (!is_last || last == LastLink::follow)) {
      if (Result<void> allowed = may_follow(end.folder.get(), info, shown, folder_shown, path);
          !allowed) {
        return allowed.error();
      }
      // Counts links over the whole path, so that links in a circle end with ELOOP.
      if (++links > kMostLinks) return Error{"open", path, ELOOP, {}};
      // The text of a link on /proc need not be a path that can be opened, as with an open pipe,
      // so the kernel has to follow it.
      if (on_proc(end.folder.get())) {
        if (is_last) {
          end.name = std::move(name);
          end.shown = std::move(shown);
          // Tells the caller to open this name without O_NOFOLLOW.
          end.magic = true;
          return end;
        }
        OwnedDescriptor next(::openat(end.folder.get(), name.c_str(), O_PATH | O_CLOEXEC));
        if (!next) return last_error("open", path);
        end.folder = std::move(next);
        folder_shown = std::move(shown);
        continue;
      }
      Result<std::string> target = link_target(step.get(), path);
      if (!target) return target.error();
      if (target->empty()) return Error{"open", path, ENOENT, {}};
      std::deque<std::string> names = names_of(*target);
      // The target's names go before those left: a/l/c with l leading to x/y goes on with x, y, c
      // from folder a.
      left.insert(left.begin(), names.begin(), names.end());
      // An absolute target starts again from the root; a relative one goes on from the folder that
      // holds the link.
      if (target->front() == '/') {
        end.folder = open_root();
        if (!end.folder) return last_error("open", path);
        folder_shown = "/";
      }
      continue;
    }
    if (is_last) {
      end.name = std::move(name);
      end.shown = std::move(shown);
      return end;
    }
    if (!S_ISDIR(info.st_mode)) return Error{"open", path, ENOTDIR, {}};
    end.folder = std::move(step);
    folder_shown = std::move(shown);
  }
}

// The caller owns the descriptor it gets.
Result<int> open_guarded(const std::string& path, int flags, mode_t mode) {
  for (int swaps = 0;; ++swaps) {
    Result<PathEnd> end = walk_path(path, LastLink::follow);
    if (!end) return end.error();
    int fd =
        ::openat(end->folder.get(), end->name.c_str(), flags | (end->magic ? 0 : O_NOFOLLOW), mode);
    if (fd >= 0) return fd;
    // The name has become a link since the walk, so the path is walked again and that link checked
    // too. After eight such repeats the ninth failure is reported.
    if (errno == ELOOP && !end->magic && swaps < kMostSwaps) continue;
    return last_error("open", path);
  }
}

Result<struct stat> stat_guarded(const std::string& path) {
  Result<PathEnd> end = walk_path(path, LastLink::follow);
  if (!end) return end.error();
  struct stat info {};
  // The last name was no link when walked; if it is one now, the link itself is described.
  if (::fstatat(end->folder.get(), end->name.c_str(), &info,
                end->magic ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return last_error("stat", path);
  }
  return info;
}

}  // namespace platform
