#include "report/reporter.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "recording_host.h"
#include "report/socket_errors.h"

namespace ondrel {
namespace {

using test::RecordingSink;

TEST(Reporter, SocketErrorAppendsTheDescriptionOfTheMappedCode) {
  RecordingSink sink;
  Reporter reporter(&sink);
  reporter.ReportSocketError(ECONNREFUSED, " TCP Socket - Host 0x%8x., port %d could not be connected ", 0x7f000001u,
                             55535);
  ASSERT_EQ(sink.statuses.size(), 1u);
  EXPECT_EQ(sink.statuses[0],
            " TCP Socket - Host 0x7f000001., port 55535 could not be connected The attempt to connect was forcefully "
            "rejected.\n");
}

TEST(Reporter, EveryMappedErrnoHasItsWindowsSocketsMeaning) {
  struct Row {
    int errnoCode;
    const char* name;
  } rows[] = {
      {EINTR, "WSAEINTR"},
      {EACCES, "WSAEACCES"},
      {EFAULT, "WSAEFAULT"},
      {EINVAL, "WSAEINVAL"},
      {EWOULDBLOCK, "WSAEWOULDBLOCK"},
      {EINPROGRESS, "WSAEINPROGRESS"},
      {EALREADY, "WSAEALREADY"},
      {ENOTSOCK, "WSAENOTSOCK"},
      {EBADF, "WSAENOTSOCK"},
      {EAFNOSUPPORT, "WSAEAFNOSUPPORT"},
      {EADDRINUSE, "WSAEADDRINUSE"},
      {EADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
      {ENETDOWN, "WSAENETDOWN"},
      {ENETUNREACH, "WSAENETUNREACH"},
      {ENOBUFS, "WSAENOBUFS"},
      {EISCONN, "WSAEISCONN"},
      {ETIMEDOUT, "WSAETIMEDOUT"},
      {ECONNREFUSED, "WSAECONNREFUSED"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SocketErrorText* text = FindSocketError(row.errnoCode);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->name, row.name);
    EXPECT_EQ(std::string(text->description).back(), '\n');
  }
}

TEST(Reporter, CodesOutsideTheTableShowTheMessageAlone) {
  // EMSGSIZE is the counterpart of WSAEMSGSIZE (10040), which has no description.
  for (int code : {0, EMSGSIZE, ENOENT, 10040, -1}) {
    SCOPED_TRACE(code);
    RecordingSink sink;
    Reporter reporter(&sink);
    reporter.ReportSocketError(code, " UDP Send to() failed: ");
    ASSERT_EQ(sink.statuses.size(), 1u);
    EXPECT_EQ(sink.statuses[0], " UDP Send to() failed: ");
  }
}

TEST(Reporter, AMessageIsNeverFormattedTwice) {
  RecordingSink sink;
  Reporter reporter(&sink);
  reporter.ReportSocketError(EINVAL, "%s", "100%s %n done ");
  ASSERT_EQ(sink.statuses.size(), 1u);
  EXPECT_EQ(sink.statuses[0].rfind("100%s %n done ", 0), 0u);
}

TEST(Reporter, StatusAndBoxTextsAreCutAt1023Characters) {
  RecordingSink sink;
  Reporter reporter(&sink);
  const std::string longText(5000, 'x');
  EXPECT_EQ(reporter.StatusPrintf("%s", longText.c_str()), 1023);
  reporter.MessageBoxPrintf("%s", longText.c_str());
  EXPECT_EQ(sink.statuses.at(0).size(), 1023u);
  EXPECT_EQ(sink.boxes.at(0).size(), 1023u);
  EXPECT_EQ(sink.captions.at(0), "Ondrel");
}

TEST(Reporter, EachStatusReplacesTheLastAndNothingIsShownBeforeASinkExists) {
  Reporter reporter;
  reporter.StatusPrintf("lost");  // no status line yet: dropped without a crash
  RecordingSink sink;
  reporter.SetSink(&sink);
  reporter.StatusPrintf("Open UDP Port %d OK on address %8x", 55535, 0x7f000001u);
  reporter.StatusPrintf("Open UDP Port %d OK on address %8x", 7000, 0x0a000005u);
  EXPECT_EQ(sink.statuses.back(), "Open UDP Port 7000 OK on address  a000005");
}

TEST(Reporter, TracesNeverReachTheUserAndAreBounded) {
  RecordingSink sink;
  Reporter reporter(&sink);
  const std::string longText(1000, 'y');
  EXPECT_EQ(reporter.TracePrintf("%s", longText.c_str()), 255);
  EXPECT_TRUE(sink.statuses.empty());
  EXPECT_TRUE(sink.boxes.empty());
}

TEST(Reporter, ShowLastErrorShowsTheSystemTextUnderTheCaption) {
  RecordingSink sink;
  Reporter reporter(&sink);
  EXPECT_EQ(reporter.ShowLastError("Could not open port", ENOENT), ENOENT);
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_NE(sink.boxes[0].find("No such file or directory"), std::string::npos);
  EXPECT_EQ(sink.captions[0], "Could not open port");
}

}  // namespace
}  // namespace ondrel
