// Each printing program against printers that take the job, hang up part way, reset, never
// read or never answer, a printer address that cannot be one, a serial line, and a file that
// many jobs print to at once: the exit status and the message say what happened, and nothing
// is reported as printed that was not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "picprint/test_pictures.h"
#include "testsupport/loopback_printer.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/test_support.h"

namespace {

using Behaviour = platform::testing::LoopbackPrinter::Behaviour;
using platform::testing::read_file;
using platform::testing::TempDir;
using platform::testing::write_file;
using namespace std::chrono_literals;

// A program started in the background, its output kept in files, with no printer settings of
// this environment but the ones given.
class ProgramRun : public platform::testing::StartedProgram {
 public:
  ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& directory, const std::vector<std::string>& settings)
      : StartedProgram(program, arguments, directory, only(settings), platform::testing::Launch{}) {
  }

 private:
  static std::vector<std::string> only(std::vector<std::string> settings) {
    settings.insert(settings.begin(), {"LPT1", "LPT2", "LPT3", "LASERKIT_CONNECT_TIMEOUT",
                                       "LASERKIT_CLOSE_TIMEOUT", "LASERKIT_NOTICE_DELAY"});
    return settings;
  }
};

struct Program {
  const char* name;
  std::string path;
  std::vector<std::string> arguments;
  int printer_failed;  // the exit status when the printer fails
};

// The three programs, each with a job of its own in `dir`: a short listing, a picture, a file.
std::vector<Program> programs(const TempDir& dir, std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i)
    text += "line " + std::to_string(i) + " of the listing\n";
  write_file(dir.file("notes.txt"), text);
  write_file(dir.file("sunrise.mac"), picprint::testing::bare_picture(picprint::testing::pack_rows(
                                          picprint::testing::pattern_rows(720))));
  std::string pcl =
      "\x1b"
      "E";
  while (pcl.size() < size) pcl += static_cast<char>(pcl.size() * 7);
  write_file(dir.file("job.pcl"), pcl);
  return {{"twoup", TWOUP_PROGRAM, {"notes.txt"}, 255},
          {"zov", ZOV_PROGRAM, {"sunrise.mac", "LPT1"}, 1},
          {"lpcopy", LPCOPY_PROGRAM, {"job.pcl"}, 3}};
}

// What a program sends when all goes well, kept in a file.
std::string job_of(const Program& program, const TempDir& dir) {
  std::string spool = dir.file(std::string(program.name) + ".spool");
  ProgramRun run(program.path, program.arguments, dir.path().string(), {"LPT1=" + spool});
  EXPECT_EQ(run.exit_code(), 0) << run.err();
  return read_file(spool);
}

TEST(Delivery, APrinterThatHangsUpOrResetsIsAFailedJobNamedInTheMessage) {
  TempDir dir;
  for (const Program& program : programs(dir, 34'000)) {
    for (Behaviour behaviour : {Behaviour::closes_early, Behaviour::resets}) {
      SCOPED_TRACE(std::string(program.name) +
                   (behaviour == Behaviour::resets ? ", reset" : ", hang-up"));
      platform::testing::LoopbackPrinter printer(behaviour, 4096);
      ProgramRun run(program.path, program.arguments, dir.path().string(),
                     {"LPT1=" + printer.uri()});
      EXPECT_EQ(run.exit_code(), program.printer_failed);
      std::string expected = program.name == std::string("zov")
                                 ? "output file: "  // zov's messages give the reason alone
                                 : "LPT1 (" + printer.uri() + "): ";
      EXPECT_NE(run.err().find(expected), std::string::npos) << run.err();
      EXPECT_LE(printer.received().size(), 4096u);
    }
  }
}

TEST(Delivery, APrinterThatTakesTheJobGetsAllOfIt) {
  TempDir dir;
  for (const Program& program : programs(dir, 34'000)) {
    SCOPED_TRACE(program.name);
    platform::testing::LoopbackPrinter printer(Behaviour::receives, 0, "@PJL INFO STATUS\r\n");
    ProgramRun run(program.path, program.arguments, dir.path().string(), {"LPT1=" + printer.uri()});
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    std::string received = printer.received();
    std::string expected = job_of(program, dir);
    if (program.name == std::string("twoup")) {
      // The headers carry the time of the run.
      EXPECT_EQ(received.size(), expected.size());
    } else {
      EXPECT_EQ(received, expected);
    }
  }
}

TEST(Delivery, APrinterThatCannotBeOrNeverAnswersFailsTheOpenByName) {
  TempDir dir;
  platform::testing::LoopbackPrinter silent(Behaviour::never_accepts);
  struct Case {
    std::string uri;
    std::string reason;
  };
  const Case cases[] = {
      {"socket://127.0.0.1:84907", "the port is not a number from 1 to 65535"},
      {"socket://[::1]:-1", "the port is not a number from 1 to 65535"},
      {silent.uri(), "no answer in 0.3 s"},
  };
  for (const Program& program : programs(dir, 1000)) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + " " + c.uri);
      ProgramRun run(program.path, program.arguments, dir.path().string(),
                     {"LPT1=" + c.uri, "LASERKIT_CONNECT_TIMEOUT=0.3"});
      EXPECT_EQ(run.exit_code(), program.printer_failed);
      EXPECT_NE(run.err().find(c.reason), std::string::npos) << run.err();
      if (program.name != std::string("zov")) {
        EXPECT_NE(run.err().find("LPT1 (" + c.uri + "): " + c.reason), std::string::npos);
      }
    }
  }
}

// twoup's job is left mid-page in landscape at 17 characters per inch: a signal must not end it
// without the reset that its jobs end with.
TEST(Delivery, AnInterruptedListingEndsWithItsResetAndTheRunEndsByTheSignal) {
  TempDir dir;
  std::string text;
  while (text.size() < (24u << 20))
    text += "a line of a listing longer than the printer can hold\n";
  write_file(dir.file("long.txt"), text);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    platform::testing::LoopbackPrinter printer(Behaviour::never_reads);
    ProgramRun run(TWOUP_PROGRAM, {"long.txt"}, dir.path().string(),
                   {"LPT1=" + printer.uri(), "LASERKIT_NOTICE_DELAY=0.2"});
    ASSERT_TRUE(run.says("twoup: LPT1 (" + printer.uri() +
                         "): the printer has taken nothing for 0.2 s; still waiting\n"));
    run.signal(number);
    printer.release();
    int status = run.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), number);
    std::string received = printer.received();
    EXPECT_TRUE(
        received.starts_with("\x1b"
                             "E\x1b&l1O"));
    EXPECT_TRUE(
        received.ends_with("\r\x1b"
                           "E"));
    EXPECT_LT(received.size(), text.size());
  }
}

// Reads a named pipe at about 100 KB/s, as a slow printer does, until the writer closes it.
class SlowReader {
 public:
  explicit SlowReader(const std::string& path)
      : thread_([this, path] {
          int fd = ::open(path.c_str(), O_RDONLY);
          char buffer[10'000];
          ssize_t got;
          while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            {
              std::lock_guard lock(mutex_);
              received_.append(buffer, got);
            }
            std::this_thread::sleep_for(100ms);
          }
          ::close(fd);
        }) {}
  ~SlowReader() {
    if (thread_.joinable()) thread_.join();
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }
  std::string received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

// Ctrl+C on a listing to a printer that reads slowly: what was queued for it is dropped, so that
// the sheet's end and the reset reach it in the time a signal leaves.
TEST(Delivery, AnInterruptedListingToASlowPrinterStillEndsWithThePageEndAndTheReset) {
  TempDir dir;
  std::string text;
  while (text.size() < (24u << 20))
    text += "a line of a listing longer than the printer can hold\n";
  write_file(dir.file("long.txt"), text);
  std::string fifo = dir.file("printer");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ProgramRun run(TWOUP_PROGRAM, {"long.txt"}, dir.path().string(), {"LPT1=" + fifo});
  std::string received;
  {
    SlowReader printer(fifo);
    // By now the program's buffers are full and waiting.
    while (printer.size() < 300'000 && !run.ended()) std::this_thread::sleep_for(10ms);
    if (run.ended()) {
      // A reader still waiting for the program to open the pipe is let go.
      if (int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) {
        ::close(writer);
      }
      FAIL() << "the listing ended before the signal: " << run.err();
    }
    run.signal(SIGINT);
    int status = run.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    received = printer.received();
  }
  EXPECT_TRUE(
      received.starts_with("\x1b"
                           "E\x1b&l1O"));
  EXPECT_TRUE(
      received.ends_with("\f\r\x1b"
                         "E"))
      << received.substr(received.size() - std::min<std::size_t>(received.size(), 40));
  // The closing line does not claim the sheets that were dropped as printed.
  EXPECT_NE(run.err().find(" formatted; a signal ended the job, and what the printer had not "
                           "taken was dropped\n"),
            std::string::npos)
      << run.err();
}

TEST(Delivery, AStalledPrinterIsToldOnceAndASignalStillEndsTheRun) {
  TempDir dir;
  for (const Program& program : programs(dir, 24u << 20)) {
    if (program.name == std::string("zov")) continue;  // a picture fits in the buffers
    SCOPED_TRACE(program.name);
    platform::testing::LoopbackPrinter printer(Behaviour::never_reads);
    ProgramRun run(program.path, program.arguments, dir.path().string(),
                   {"LPT1=" + printer.uri(), "LASERKIT_NOTICE_DELAY=0.1"});
    std::string notice = std::string(program.name) + ": LPT1 (" + printer.uri() +
                         "): the printer has taken nothing for 0.1 s; still waiting\n";
    ASSERT_TRUE(run.says(notice));
    std::this_thread::sleep_for(300ms);
    run.signal(SIGTERM);
    int status = run.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    std::string err = run.err();
    EXPECT_EQ(err.find(notice), err.rfind(notice)) << err;
  }
}

TEST(Delivery, ASerialLineAsLpt1GetsTheJobByteForByte) {
  platform::testing::PseudoTerminal line;
  if (!line.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  TempDir dir;
  std::size_t expected_size = 0;
  std::string expected;
  for (const Program& program : programs(dir, 34'000)) {
    SCOPED_TRACE(program.name);
    if (program.name == std::string("twoup")) continue;  // its headers carry the time
    expected += job_of(program, dir);
    ProgramRun run(program.path, program.arguments, dir.path().string(), {"LPT1=" + line.name()});
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    expected_size = expected.size();
    EXPECT_EQ(line.received(expected_size), expected);
  }
}

TEST(Delivery, TwentyJobsPrintedAtOnceToOneFileLandWholeOneAfterAnother) {
  TempDir dir;
  std::vector<std::string> jobs;
  for (int i = 0; i < 20; ++i) {
    std::string job = "job " + std::to_string(i) + ":";
    while (job.size() < 300'000) job += static_cast<char>('a' + i);
    write_file(dir.file("job" + std::to_string(i)), job);
    jobs.push_back(job);
  }
  std::sort(jobs.begin(), jobs.end());
  // Also while a reader holds a read lock on the printer, which the jobs go on without: the
  // user's own lock still has them take turns.
  for (bool reader_lock : {false, true}) {
    SCOPED_TRACE(reader_lock ? "a reader's read lock on the printer" : "no other lock");
    std::string printer = dir.file(reader_lock ? "read-printer" : "printer");
    write_file(printer, "");
    int reader = ::open(printer.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (reader_lock) {
      ASSERT_EQ(::fcntl(reader, F_OFD_SETLK, &lock), 0);
    }
    std::vector<std::unique_ptr<ProgramRun>> runs;
    runs.reserve(20);
    for (int i = 0; i < 20; ++i) {
      runs.push_back(std::make_unique<ProgramRun>(
          LPCOPY_PROGRAM, std::vector<std::string>{"job" + std::to_string(i)}, dir.path().string(),
          std::vector<std::string>{"LPT1=" + printer, "LASERKIT_NOTICE_DELAY=0.02"}));
    }
    for (auto& run : runs) EXPECT_EQ(run->exit_code(), 0) << run->err();
    ::close(reader);
    std::string printed = read_file(printer);
    ASSERT_EQ(printed.size(), 20 * 300'000u);
    std::vector<std::string> landed;
    for (std::size_t at = 0; at < printed.size(); at += 300'000)
      landed.push_back(printed.substr(at, 300'000));
    std::sort(landed.begin(), landed.end());
    EXPECT_TRUE(landed == jobs);
  }
}

}  // namespace

namespace {

// Everything written to a named pipe, read once `start` is called, until the writer closes it.
class PipeReader {
 public:
  explicit PipeReader(std::string path) : path_(std::move(path)) {}
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
  }
  void start() {
    thread_ = std::thread([this] {
      int fd = ::open(path_.c_str(), O_RDONLY);
      char buffer[65536];
      ssize_t got;
      while ((got = ::read(fd, buffer, sizeof buffer)) > 0) received_.append(buffer, got);
      ::close(fd);
    });
  }
  std::string received() {
    thread_.join();
    return received_;
  }

 private:
  std::string path_;
  std::string received_;
  std::thread thread_;
};

TEST(Delivery, ANamedPipeThatNobodyReadsIsToldAndTheJobGoesOnceAReaderComes) {
  TempDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<Program> all = programs(dir, 34'000);
  // zov's own output named as a file.
  all.push_back({"zov", ZOV_PROGRAM, {"sunrise.mac", "fifo"}, 1});
  for (const Program& program : all) {
    bool to_printer = program.arguments.back() != "fifo";
    SCOPED_TRACE(std::string(program.name) + (to_printer ? " to LPT1" : " to its output"));
    std::string waited = to_printer ? "LPT1 (" + fifo + ")" : "fifo";
    std::string notice = std::string(program.name) + ": " + waited +
                         ": waiting for a program to read this named pipe\n";
    // The same job as to a printer file, which keeps every job sent to it.
    std::filesystem::remove(dir.file(std::string(program.name) + ".spool"));
    std::string expected = job_of(to_printer ? program : all[1], dir);
    {
      PipeReader reader(fifo);
      ProgramRun run(program.path, program.arguments, dir.path().string(),
                     {"LPT1=" + fifo, "LASERKIT_NOTICE_DELAY=0.1"});
      ASSERT_TRUE(run.says(notice));
      reader.start();
      EXPECT_EQ(run.exit_code(), 0) << run.err();
      std::string err = run.err();
      EXPECT_EQ(err.find(notice), err.rfind(notice)) << err;
      if (program.name == std::string("twoup")) {
        EXPECT_EQ(reader.received().size(), expected.size());  // the headers carry the time
      } else {
        EXPECT_EQ(reader.received(), expected);
      }
    }
    ProgramRun stopped(program.path, program.arguments, dir.path().string(),
                       {"LPT1=" + fifo, "LASERKIT_NOTICE_DELAY=0.1"});
    ASSERT_TRUE(stopped.says(notice));
    stopped.signal(SIGTERM);
    int status = stopped.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  }
}

struct flock whole_file(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// A user who can only read the printer file: a lock of flock(2) holds up no job, and a read
// lock of fcntl(2) holds it only for the notice delay: the job then names the lock's process
// and user, and lands while the reader still holds its lock.
TEST(Delivery, AReaderOfThePrinterCannotHoldUpJobsUnsaidByItsLock) {
  TempDir dir;
  write_file(dir.file("job.pcl"), "the job");
  std::string printer = dir.file("printer");
  write_file(printer, "");
  for (int kind : {LOCK_SH, LOCK_EX}) {
    SCOPED_TRACE(kind == LOCK_SH ? "shared" : "exclusive");
    int reader = ::open(printer.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(reader, kind), 0);
    ProgramRun run(LPCOPY_PROGRAM, {"job.pcl"}, dir.path().string(), {"LPT1=" + printer});
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    ::close(reader);
  }
  EXPECT_EQ(read_file(printer), "the jobthe job");

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    int reader = ::open(printer.c_str(), O_RDONLY);
    struct flock lock = whole_file(F_RDLCK);
    if (::fcntl(reader, F_SETLK, &lock) != 0) ::_exit(1);
    [[maybe_unused]] ssize_t told = ::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ProgramRun run(LPCOPY_PROGRAM, {"job.pcl"}, dir.path().string(),
                 {"LPT1=" + printer, "LASERKIT_NOTICE_DELAY=0.1"});
  std::string user = std::to_string(::getuid());
  if (const passwd* entry = ::getpwuid(::getuid())) user = entry->pw_name;
  EXPECT_EQ(run.exit_code(), 0) << run.err();
  EXPECT_EQ(run.err(), "lpcopy: LPT1 (" + printer + "): process " + std::to_string(holder) +
                           " of user " + user +
                           " holds a read lock on this printer; going on without the printer's "
                           "lock\n");
  EXPECT_EQ(read_file(printer), "the jobthe jobthe job");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

TEST(Delivery, AJobThatWaitsForThePrinterSaysSoAndASignalEndsTheWait) {
  TempDir dir;
  write_file(dir.file("job.pcl"),
             "\x1b"
             "Ewaiting job");
  write_file(dir.file("printer"), "the job ahead");
  int ahead = ::open(dir.file("printer").c_str(), O_WRONLY | O_APPEND);
  struct flock lock = whole_file(F_WRLCK);
  ASSERT_EQ(::fcntl(ahead, F_OFD_SETLK, &lock), 0);  // as a job holds its printer
  // Every signal that ends a run ends the wait alike.
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    TempDir runtime;
    ProgramRun run(LPCOPY_PROGRAM, {"job.pcl"}, dir.path().string(),
                   {"LPT1=" + dir.file("printer"), "LASERKIT_NOTICE_DELAY=0.1",
                    "XDG_RUNTIME_DIR=" + runtime.path().string()});
    std::string notice = "lpcopy: LPT1 (" + dir.file("printer") +
                         "): waiting for another job on this printer to end\n";
    ASSERT_TRUE(run.says(notice));
    run.signal(number);
    int status = run.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), number);
    std::string err = run.err();
    EXPECT_EQ(err.find(notice), err.rfind(notice)) << err;
    EXPECT_EQ(read_file(dir.file("printer")), "the job ahead");
    EXPECT_TRUE(std::filesystem::is_empty(runtime.file("laserkit"))) << "no lock file left behind";
  }
  ::close(ahead);
}

// Each printing program lends its jobs to the resident print filter from its own main: one whose
// runtime directory cannot be trusted says that it does not use the filter, and prints the job
// as it is.
TEST(Delivery, EveryPrintingProgramLendsItsJobsToTheResidentFilter) {
  TempDir dir;
  std::string runtime = dir.file("runtime");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
  for (const Program& program : programs(dir, 1000)) {
    SCOPED_TRACE(program.name);
    std::string spool = dir.file(std::string(program.name) + ".filtered");
    ProgramRun run(program.path, program.arguments, dir.path().string(),
                   {"LPT1=" + spool, "ZENKO_RUNTIME_DIR=" + runtime});
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    EXPECT_NE(run.err().find(std::string(program.name) + ": not using the print filter: " +
                             runtime + ": open to other users (needs mode 0700)\n"),
              std::string::npos)
        << run.err();
    std::string expected = job_of(program, dir);
    if (program.name == std::string("twoup")) {
      EXPECT_EQ(read_file(spool).size(), expected.size());  // the headers carry the time
    } else {
      EXPECT_EQ(read_file(spool), expected);
    }
  }
}

}  // namespace
