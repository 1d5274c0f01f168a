#include "platform/printer/socket_port.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/output_stream.h"
#include "testsupport/bytes.h"
#include "testsupport/loopback_printer.h"
#include "testsupport/notice_log.h"
#include "testsupport/test_support.h"

namespace platform {
namespace {

using Behaviour = testing::LoopbackPrinter::Behaviour;
using testing::bytes_of;
using namespace std::chrono_literals;

std::string job_of(std::size_t size) {
  std::string job;
  for (std::size_t i = 0; job.size() < size; ++i) job += "line " + std::to_string(i) + "\r\n";
  job.resize(size);
  return job;
}

// One job through the printer stream, as the programs print: the result of the close.
Result<void> print_job(const std::string& job) {
  Result<std::unique_ptr<OutputStream>> out = open_output("LPT1", StreamMode::binary);
  if (!out) return out.error();
  (*out)->write(job);
  return (*out)->close();
}

// Short waits, so that a test of a printer that holds on ends soon.
class SocketPortTest : public ::testing::Test {
 protected:
  testing::ScopedEnv connect_{"LASERKIT_CONNECT_TIMEOUT", "0.3"};
  testing::ScopedEnv close_{"LASERKIT_CLOSE_TIMEOUT", "0.4"};
  testing::ScopedEnv notice_{"LASERKIT_NOTICE_DELAY", "0.1"};
  testing::NoticeLog notices_;
};

TEST_F(SocketPortTest, APrinterThatTakesTheJobGetsEveryByteAndWhatItSaysIsDropped) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{5}, std::size_t{34'000}, std::size_t{3'000'000}}) {
    SCOPED_TRACE(size);
    testing::LoopbackPrinter printer(Behaviour::receives, 0, std::string(100'000, '@'));
    testing::ScopedEnv lpt1("LPT1", printer.uri());
    std::string job = job_of(size);
    ASSERT_TRUE(print_job(job));
    EXPECT_EQ(printer.received(), job);
  }
  EXPECT_TRUE(notices_.lines().empty());
}

TEST_F(SocketPortTest, APrinterThatHangsUpBeforeTheEndFailsTheJobByName) {
  struct Case {
    const char* name;
    Behaviour behaviour;
    std::size_t limit;
    std::size_t job;
  };
  const Case cases[] = {
      {"closes after 4 KB of 34 KB", Behaviour::closes_early, 4096, 34'000},
      {"closes after 4 KB of 3 MB", Behaviour::closes_early, 4096, 3'000'000},
      {"closes after 1 byte of 2", Behaviour::closes_early, 1, 2},
      {"resets a short job", Behaviour::resets, 0, 100},
      {"resets a long job", Behaviour::resets, 0, 3'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LoopbackPrinter printer(c.behaviour, c.limit);
    testing::ScopedEnv lpt1("LPT1", printer.uri());
    Result<void> result = print_job(job_of(c.job));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().target, "LPT1 (" + printer.uri() + ")");
    // The reason is the printer's doing, never the state that it left the connection in.
    std::string reason = result.error().reason();
    EXPECT_TRUE(reason == "Connection reset by peer" || reason == "Broken pipe" ||
                reason.starts_with("the printer closed the connection"))
        << reason;
    EXPECT_LE(printer.received().size(), c.limit);
  }
}

// The printer has acknowledged every byte but does not close its side: the job is its own, the
// user is told, and the connection ends at the limit.
TEST_F(SocketPortTest, APrinterThatKeepsTheConnectionOpenAfterTheJobIsToldAndLeftWithIt) {
  for (Behaviour behaviour : {Behaviour::keeps_open, Behaviour::never_reads}) {
    SCOPED_TRACE(static_cast<int>(behaviour));
    testing::NoticeLog notices;
    testing::LoopbackPrinter printer(behaviour);
    testing::ScopedEnv lpt1("LPT1", printer.uri());
    ASSERT_TRUE(print_job("whole job"));
    EXPECT_EQ(notices.lines(),
              std::vector<std::string>{"LPT1 (" + printer.uri() +
                                       "): the printer keeps the connection open after the job; "
                                       "ending it in 0.3 s"});
    if (behaviour == Behaviour::keeps_open) {
      EXPECT_EQ(printer.received(), "whole job");
    }
  }
}

TEST_F(SocketPortTest, APrinterThatNeverAnswersFailsTheOpenInTheConnectTime) {
  testing::LoopbackPrinter printer(Behaviour::never_accepts);
  testing::ScopedEnv lpt1("LPT1", printer.uri());
  Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error().code, ETIMEDOUT);
  EXPECT_EQ(port.error().message(), "LPT1 (" + printer.uri() + "): no answer in 0.3 s");
}

// Also a printer that has ended its own side: the wait must not spin on its end of file.
TEST_F(SocketPortTest, APrinterThatStopsTakingBytesIsToldOnceAndWaitedFor) {
  for (Behaviour behaviour : {Behaviour::never_reads, Behaviour::ends_its_side}) {
    SCOPED_TRACE(static_cast<int>(behaviour));
    testing::NoticeLog notices;
    testing::LoopbackPrinter printer(behaviour);
    testing::ScopedEnv lpt1("LPT1", printer.uri());
    Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
    ASSERT_TRUE(port);
    std::string job = job_of(64 << 20);  // more than both sides' buffers hold
    Result<void> sent;
    std::thread sender([&] { sent = (*port)->send(bytes_of(job)); });
    // A wait that spins on what it reads never gets as far as telling.
    for (int i = 0; i < 500 && notices.lines().empty(); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);  // the wait goes on, and says nothing more
    EXPECT_EQ(notices.lines(),
              std::vector<std::string>{"LPT1 (" + printer.uri() +
                                       "): the printer has taken nothing for 0.1 s; "
                                       "still waiting"});
    printer.stop();  // the printer gives up: the job was not printed
    sender.join();
    EXPECT_FALSE(sent);
  }
}

TEST_F(SocketPortTest, AnAddressThatCannotBeAPrinterFailsTheOpenByName) {
  testing::ScopedEnv lpt1("LPT1", "socket://127.0.0.1:84907");
  Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error().message(),
            "LPT1 (socket://127.0.0.1:84907): the port is not a number from 1 to 65535");
}

// Runs `body` in a child process and gives how it ended.
template <typename Body>
int child_status(Body body) {
  pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST_F(SocketPortTest, AnInterruptedJobGetsItsEndAndTheRunEndsByTheSignal) {
  testing::LoopbackPrinter printer(Behaviour::receives);
  testing::ScopedEnv lpt1("LPT1", printer.uri());
  int status = child_status([] {
    end_interrupted_jobs_with(
        "\r\x1b"
        "E");
    Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
    if (!port || !(*port)->send(bytes_of("\x1b&l1O half a listing"))) ::_exit(1);
    ::kill(::getpid(), SIGINT);
    for (;;) ::pause();
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(printer.received(),
            "\x1b&l1O half a listing\r\x1b"
            "E");
}

TEST_F(SocketPortTest, AnInterruptedJobOnAPrinterThatTakesNothingStillEndsByTheSignal) {
  testing::LoopbackPrinter printer(Behaviour::never_reads);
  testing::ScopedEnv lpt1("LPT1", printer.uri());
  int status = child_status([] {
    end_interrupted_jobs_with(
        "\r\x1b"
        "E");
    Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
    if (!port) ::_exit(1);
    std::thread([] {
      std::this_thread::sleep_for(200ms);
      ::kill(::getpid(), SIGTERM);
    }).detach();
    std::string job = job_of(64 << 20);
    static_cast<void>((*port)->send(bytes_of(job)));
    ::_exit(2);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace platform
