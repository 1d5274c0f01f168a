/*
 * Checks the exact bytes PjlSession sends back, since a driver parses them. The first test
 * compares whole answers, the second only the frame around the longer lists, and the third follows
 * one session as messages are turned on and off.
 */
#include "pclprinter/pjl_session.h"

#include <gtest/gtest.h>

#include <string>

namespace pclprinter {
namespace {

TEST(PjlSession, AnswersQueriesAsALaserJet) {
  struct Case {
    const char* command;
    std::string answer;
  };
  // The 7 in the page count and the 15 in TIMEOUT are the values passed in below. An empty answer
  // means the command gets no reply at all.
  const Case cases[] = {
      {"INFO STATUS", "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f"},
      {"INFO ID", "@PJL INFO ID\r\n\"LASERKIT PCLPRINTER\"\r\n\f"},
      {"ECHO 17:45:22.5 05-17-92", "@PJL ECHO 17:45:22.5 05-17-92\r\n\f"},
      {"info status", "@PJL info status\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f"},
      {"INFO PAGECOUNT", "@PJL INFO PAGECOUNT\r\nPAGECOUNT=7\r\n\f"},
      {"INQUIRE COPIES", "@PJL INQUIRE COPIES\r\n1\r\n\f"},
      {"DINQUIRE TIMEOUT", "@PJL DINQUIRE TIMEOUT\r\n15\r\n\f"},
      {"INQUIRE NOSUCH", "@PJL INQUIRE NOSUCH\r\n?\r\n\f"},
      {"INFO FILESYS", "@PJL INFO FILESYS\r\n?\r\n\f"},
      {"SET COPIES=2", ""},
      {"ENTER LANGUAGE=PCL", ""},
      {"JOB NAME=\"x\"", ""},
      {"COMMENT INFO STATUS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // A new session for each command keeps one case from affecting the next.
    PjlSession session(15);
    EXPECT_EQ(session.answer(c.command, 7), c.answer);
  }
}

TEST(PjlSession, ConfigAndListsEndInAFormFeed) {
  for (const char* command : {"INFO CONFIG", "INFO USTATUS", "INFO VARIABLES", "INFO MEMORY"}) {
    SCOPED_TRACE(command);
    PjlSession session(15);
    std::string answer = session.answer(command, 0);
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(answer.rfind("@PJL " + std::string(command) + "\r\n", 0), 0u);
    // Stops the test before size() - 3 below could wrap around.
    ASSERT_GE(answer.size(), 3u);
    EXPECT_EQ(answer.substr(answer.size() - 3), "\r\n\f");
  }
}

TEST(PjlSession, JobAndPageMessagesOnlyWhenTurnedOn) {
  PjlSession session(15);
  EXPECT_EQ(session.job_started("a"), "");
  EXPECT_EQ(session.job_ended("a", 2), "");
  // USTATUS is silent itself; its effect shows in the later job messages. The two commands differ
  // in the blanks around the =.
  EXPECT_EQ(session.answer("USTATUS JOB = ON", 0), "");
  EXPECT_EQ(session.answer("USTATUS PAGE=ON", 0), "");
  EXPECT_EQ(session.job_started("a"), "@PJL USTATUS JOB\r\nSTART\r\nNAME=\"a\"\r\n\f");
  EXPECT_EQ(session.job_ended("a", 2),
            "@PJL USTATUS PAGE\r\n1\r\n\f@PJL USTATUS PAGE\r\n2\r\n\f"
            "@PJL USTATUS JOB\r\nEND\r\nNAME=\"a\"\r\nPAGES=2\r\n\f");
  EXPECT_NE(session.answer("INFO USTATUS", 0).find("JOB=ON"), std::string::npos);
  EXPECT_EQ(session.answer("USTATUSOFF", 0), "");
  // USTATUSOFF has to silence the page messages as well as the job message.
  EXPECT_EQ(session.job_ended("a", 2), "");
}

}  // namespace
}  // namespace pclprinter
