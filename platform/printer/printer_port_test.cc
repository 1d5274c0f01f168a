/*
 * Runs whole jobs to the place that LPT1, LPT2 or LPT3 names and checks what arrives there, which
 * error comes back and which notices are told. A test first sets or clears the variable for its
 * own scope, since the destination is read at the open. It then prints through open_output(), as a
 * program does, or through open_printer_port() when it needs the port itself. The far end is
 * local: a temporary file, a device, a shell command, a loopback printer, a pseudo-terminal or a
 * fake renderer.
 */
#include "platform/printer/printer_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/output_stream.h"
#include "testsupport/bytes.h"
#include "testsupport/fake_renderer.h"
#include "testsupport/loopback_printer.h"
#include "testsupport/notice_log.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/test_support.h"

namespace platform {
namespace {

// The outcome of the write is not looked at here: tests of failing jobs count on close() to report
// what went wrong earlier in the stream.
Result<void> print_once(std::string_view device, std::string_view text) {
  Result<std::unique_ptr<OutputStream>> out = open_output(device, StreamMode::binary);
  if (!out) return out.error();
  (*out)->write(text);
  return (*out)->close();
}

TEST(PrinterPort, AFileKeepsEveryJobInOrder) {
  testing::TempDir dir;
  testing::ScopedEnv lpt1("LPT1", dir.file("printer"));
  ASSERT_TRUE(print_once("LPT1", "one,"));
  ASSERT_TRUE(print_once("prn", "two,"));
  ASSERT_TRUE(print_once("lpt1:", "three"));
  EXPECT_EQ(testing::read_file(dir.file("printer")), "one,two,three");
}

TEST(PrinterPort, EachPrinterHasItsOwnVariable) {
  testing::TempDir dir;
  testing::ScopedEnv lpt1("LPT1", dir.file("first"));
  testing::ScopedEnv lpt2("LPT2", dir.file("second"));
  ASSERT_TRUE(print_once("LPT2", "to two"));
  EXPECT_EQ(testing::read_file(dir.file("second")), "to two");
  EXPECT_FALSE(std::filesystem::exists(dir.file("first")));
}

TEST(PrinterPort, AnUnopenableDestinationFailsTheOpen) {
  testing::TempDir dir;
  testing::ScopedEnv lpt1("LPT1", dir.file("no/such/dir/printer"));
  Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error().code, ENOENT);
  EXPECT_NE(port.error().message().find("LPT1 ("), std::string::npos);
}

// Root printing to a file in a folder that anyone may write: a link planted there by another
// user leads no job into a file of their choosing, whatever the kernel's protected_symlinks.
TEST(PrinterPort, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  testing::TempDir dir;
  std::string secret = dir.file("secret");
  testing::write_file(secret, "root's own\n");
  std::string shared = dir.file("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  // mkdir() takes the umask's bits off its mode: with umask 022 the folder would be 0755 and
  // closed to other writers.
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  std::string link = shared + "/out.pcl";
  std::filesystem::create_symlink(secret, link);
  // The flag changes the owner of the link itself; without it the call would follow the link and
  // give the secret file away.
  ASSERT_EQ(
      ::fchownat(AT_FDCWD, link.c_str(), testing::kNobody, testing::kNobody, AT_SYMLINK_NOFOLLOW),
      0);
  testing::ScopedEnv lpt1("LPT1", link);
  Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error().code, EACCES);
  EXPECT_NE(port.error().message().find("LPT1 (" + link + "): the symbolic link " + link +
                                        " is user nobody's"),
            std::string::npos)
      << port.error().message();
  EXPECT_EQ(testing::read_file(secret), "root's own\n");
}

// The first run, with no printer set, says how to choose one beside the error.
TEST(PrinterPort, TheDefaultDeviceIsNeverCreatedAndItsFailureSaysHowToChooseAPrinter) {
  testing::ScopedEnv lpt3("LPT3", std::nullopt);
  // Printers count from 0, so printer 2 is LPT3. Where its default device exists the open could
  // succeed and leave no error to check.
  if (std::filesystem::exists("/dev/lp2")) GTEST_SKIP() << "this machine has /dev/lp2";
  testing::NoticeLog notices;
  Result<std::unique_ptr<PrinterPort>> port = open_printer_port(2);
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error().message(), "LPT3 (/dev/lp2): No such file or directory");
  EXPECT_FALSE(std::filesystem::exists("/dev/lp2"));
  EXPECT_EQ(notices.lines(),
            std::vector<std::string>{"LPT3 is not set, so it prints on /dev/lp2; choose a printer "
                                     "with LPT3=, such as LPT3=/dev/usb/lp0, LPT3=out/job.pcl or "
                                     "LPT3=pdf:out/listing.pdf (see man laserkit-printers)"});
  testing::TempDir dir;
  testing::ScopedEnv set("LPT3", dir.file("missing/printer"));
  testing::NoticeLog set_notices;
  EXPECT_FALSE(open_printer_port(2));
  EXPECT_TRUE(set_notices.lines().empty()) << "a printer the user chose is not questioned";
}

TEST(PrinterPort, AFullDeviceFailsTheStream) {
  // /dev/full can be opened but answers each write with ENOSPC, so the failure comes from sending
  // the bytes.
  testing::ScopedEnv lpt1("LPT1", "/dev/full");
  Result<void> result = print_once("LPT1", "lost");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, ENOSPC);
}

TEST(PrinterPort, ACommandReadsTheBytesOnItsInput) {
  testing::TempDir dir;
  testing::ScopedEnv lpt1("LPT1", "|cat > '" + dir.file("spool") + "'");
  // The length 6 counts ESC, E, NUL, r, a and w; without it the string would end at the NUL. The
  // literal is in two pieces because E is a hex digit and would be read as part of the escape
  // before it.
  ASSERT_TRUE(print_once("LPT1", std::string("\x1b"
                                             "E\0raw",
                                             6)));
  EXPECT_EQ(testing::read_file(dir.file("spool")), std::string("\x1b"
                                                               "E\0raw",
                                                               6));
}

TEST(PrinterPort, ACommandThatFailsFailsTheClose) {
  // cat takes all the input first, so sending succeeds and only the exit status is left to fail
  // the job.
  testing::ScopedEnv lpt1("LPT1", "|cat > /dev/null; exit 3");
  Result<void> result = print_once("LPT1", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().reason(), "command exited with status 3");
}

TEST(PrinterPort, ACommandThatEndsEarlyIsAnErrorNotASignal) {
  testing::ScopedEnv lpt1("LPT1", "|exit 0");
  Result<std::unique_ptr<OutputStream>> out = open_output("LPT1", StreamMode::binary);
  ASSERT_TRUE(out);
  // The command exits without reading, and 8 writes of 1 MiB are far more than a pipe holds, so
  // they must meet a closed pipe. By default that raises SIGPIPE, which would end the test
  // program; here it has to come back as an error, even though the command exited with 0.
  std::string big(1 << 20, 'x');
  for (int i = 0; i < 8; ++i) (*out)->write(big);
  EXPECT_FALSE((*out)->close());
}

TEST(PrinterPort, ANetworkPrinterReceivesTheJob) {
  testing::LoopbackPrinter printer(false);
  testing::ScopedEnv lpt1("LPT1", printer.uri());
  ASSERT_TRUE(print_once("LPT1",
                         "\x1b"
                         "Ehello"));
  EXPECT_EQ(printer.received(),
            "\x1b"
            "Ehello");
}

TEST(PrinterPort, ANetworkPrinterThatHangsUpFailsTheStream) {
  testing::LoopbackPrinter printer(true);
  testing::ScopedEnv lpt1("LPT1", printer.uri());
  Result<std::unique_ptr<OutputStream>> out = open_output("LPT1", StreamMode::binary);
  ASSERT_TRUE(out);
  std::string big(1 << 20, 'x');
  // Bytes sent after the printer hangs up can still land in the kernel's buffers without an error.
  // Up to 16 MiB with short pauses gives the hang-up time to show, and failed() ends the loop once
  // it does.
  for (int i = 0; i < 16 && !(*out)->failed(); ++i) {
    (*out)->write(big);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE((*out)->close());
}

TEST(PrinterPort, NoListenerFailsTheOpen) {
  // Binding port 0 lets the kernel pick a free port, and getsockname() tells which. The socket
  // never listens and is closed before the open, so a connection there is expected to be refused.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  std::string uri = "socket://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  ::close(probe);
  testing::ScopedEnv lpt1("LPT1", uri);
  Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error().code, ECONNREFUSED);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A job of 263 bytes: the values 0 to 255 once each, then 7 that a terminal may translate or act
// on, such as LF, CR before LF, and the flow control bytes 0x11 and 0x13.
std::string every_byte_value() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + "\n\r\n\t\x11\x13\x7f";
}

TEST(PrinterPort, ATerminalThroughAnyNameGetsEveryByteUnchangedAndItsSettingsBack) {
  testing::PseudoTerminal line;
  if (!line.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  testing::TempDir dir;
  std::filesystem::create_symlink(line.name(), dir.file("serial-printer"));
  termios before = line.settings();
  ASSERT_TRUE(before.c_oflag & OPOST);  // a fresh terminal would add CR to every LF
  std::string job = every_byte_value();
  std::string expected;
  // The second name is a symbolic link to the terminal, so raw mode must depend on what was opened
  // and not on how the path looks.
  for (const std::string& name : {line.name(), dir.file("serial-printer")}) {
    SCOPED_TRACE(name);
    testing::ScopedEnv lpt1("LPT1", name);
    Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
    ASSERT_TRUE(port);
    EXPECT_FALSE(line.settings().c_oflag & OPOST);
    ASSERT_TRUE((*port)->send({reinterpret_cast<const unsigned char*>(job.data()), job.size()}));
    ASSERT_TRUE((*port)->close());
    // received() is asked for everything since the start, so the expected text grows by one job a
    // pass: 263 bytes, then 526.
    expected += job;
    EXPECT_EQ(line.received(expected.size()), expected);
    termios after = line.settings();
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
  }
}

TEST(PrinterPort, ATerminalGetsItsSettingsBackWhenASignalEndsTheRun) {
  testing::PseudoTerminal line;
  if (!line.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  testing::ScopedEnv lpt1("LPT1", line.name());
  termios before = line.settings();
  pid_t child = ::fork();
  // The child must not return into the test framework: a failed open leaves by _exit(), which
  // fails the WIFSIGNALED check in the parent, and pause() keeps the child alive until the signal
  // ends it.
  if (child == 0) {
    Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
    if (!port) ::_exit(1);
    ::kill(::getpid(), SIGHUP);
    for (;;) ::pause();
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
  EXPECT_EQ(line.settings().c_oflag, before.c_oflag);
  EXPECT_EQ(line.settings().c_lflag, before.c_lflag);
}

// Two jobs on one printer at the same time, for each kind that holds its destination for a job:
// the second waits for the first to end (a PDF or PNG sheets: to be drawn), says so, and then
// prints its own.
TEST(PrinterPort, ASecondJobWaitsForTheFirstToEndAndSaysSo) {
  testing::FakeRenderer renderer(0);
  testing::ScopedEnv program("LASERKIT_PCLRENDER", renderer.script());
  testing::ScopedEnv notice("LASERKIT_NOTICE_DELAY", "0.05");
  testing::TempDir dir;
  enum class Lands { in_the_file, with_the_renderer };
  struct Case {
    std::string destination;
    std::string first_before;  // what the first job sends before the second starts
    std::string first_after;   // and once the second waits
    // Chooses what is compared with `landed`: the file, which keeps both jobs, or the renderer's
    // job, which by then is the second one alone.
    Lands lands;
    std::string landed;
    std::vector<std::string> notices_after_the_wait;
  };
  const std::string pdf = dir.file("listing.pdf");
  const std::string png = dir.file("s-%d.png");
  const Case cases[] = {
      {dir.file("printer"), "first ", "job; ", Lands::in_the_file, "first job; second", {}},
      {"pdf:" + pdf,
       "",
       "first",
       Lands::with_the_renderer,
       "second",
       {"LPT1: drawn into " + pdf, "LPT1: drawn into " + pdf}},
      {"png:" + png,
       "",
       "first",
       Lands::with_the_renderer,
       "second",
       {"LPT1: drawn into " + png, "LPT1: drawn into " + png}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    testing::ScopedEnv lpt1("LPT1", c.destination);
    testing::NoticeLog notices;
    Result<std::unique_ptr<PrinterPort>> first = open_printer_port(0);
    ASSERT_TRUE(first);
    // Where nothing is sent yet, the open alone must already keep the second job out. The file
    // case sends half its job first, to show that the second cannot land between "first " and
    // "job; ".
    if (!c.first_before.empty()) {
      ASSERT_TRUE((*first)->send(testing::bytes_of(c.first_before)));
    }
    std::atomic<bool> second_open{false};
    std::thread second([&] {
      // This open blocks until the first port has closed, so it needs a thread of its own; the
      // flag is set only after it returns.
      Result<std::unique_ptr<PrinterPort>> port = open_printer_port(0);
      second_open = true;
      ASSERT_TRUE(port);
      ASSERT_TRUE((*port)->send(testing::bytes_of("second")));
      ASSERT_TRUE((*port)->close());
    });
    while (notices.lines().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The notice just seen came from inside the second job's open, so that open must not have
    // returned yet.
    EXPECT_FALSE(second_open);
    ASSERT_TRUE((*first)->send(testing::bytes_of(c.first_after)));
    ASSERT_TRUE((*first)->close());
    second.join();
    EXPECT_EQ(c.lands == Lands::in_the_file ? testing::read_file(c.destination) : renderer.job(),
              c.landed);
    std::vector<std::string> expected = {"LPT1 (" + c.destination +
                                         "): waiting for another job on this printer to end"};
    expected.insert(expected.end(), c.notices_after_the_wait.begin(),
                    c.notices_after_the_wait.end());
    EXPECT_EQ(notices.lines(), expected);
  }
}

}  // namespace
}  // namespace platform
