/*
 * Queues paths and runs one child process for each on a single worker thread. run_for() appends
 * under the mutex and wakes work(), which takes the oldest path and calls run() with the mutex
 * released, so queueing does not wait for a command. run() spawns the command, waits for its end
 * and reports a failure through tell_.
 */
#include "pclprinter/then_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace pclprinter {

// worker_ is declared last, so the mutex, the queue and closing_ exist before its thread uses
// them.
ThenCommand::ThenCommand(std::vector<std::string> command,
                         std::function<void(const std::string&)> tell)
    : command_(std::move(command)), tell_(std::move(tell)), worker_([this] { work(); }) {}

ThenCommand::~ThenCommand() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void ThenCommand::run_for(const std::string& pdf) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(pdf);
  }
  wake_.notify_one();
}

void ThenCommand::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    // Tests the queue and not closing_, so that paths queued before the destructor still get their
    // command.
    if (waiting_.empty()) return;
    std::string pdf = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    run(pdf);
    lock.lock();
  }
}

void ThenCommand::run(const std::string& pdf) {
  std::vector<std::string> words = command_;
  words.push_back(pdf);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers lead into words, which must stay unchanged until the spawn; the null after them
  // ends the list.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The child gets the signals that this program blocks or ignores back as they were.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, number);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Standard output becomes a copy of standard error, so a command's output cannot mix into this
  // program's own.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);

  pid_t child = -1;
  int failed = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  const std::string what = "pclprinter: --then " + command_[0] + " " + pdf + ": ";
  // posix_spawnp returns the error number itself, so errno is not read here.
  if (failed != 0) {
    tell_(what + std::strerror(failed));
    return;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      tell_(what + "waitpid: " + std::strerror(errno));
      return;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    tell_(what + "exited with status " + std::to_string(WEXITSTATUS(status)));
  } else if (WIFSIGNALED(status)) {
    tell_(what + "ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
          ::strsignal(WTERMSIG(status)) + ")");
  }
}

}  // namespace pclprinter
