// velmora-unzip, run as its own process: its output lines and exit codes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "runtime/win32/handles.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/zip_writer.h"

namespace {

// Set in main before the tests run; RunTool quotes it, so the path may hold spaces.
std::string g_tool;  // the Windows path of velmora-unzip.exe

struct Outcome {
  DWORD exitCode;
  std::string out;
};

Outcome RunTool(const std::string& arguments) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  EXPECT_TRUE(CreatePipe(&read, &write, &sa, 0));
  const rt::UniqueHandle readEnd(read);
  rt::UniqueHandle writeEnd(write);
  // Only the write end is meant for the child; the read end stays with this process.
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  const std::string command = "\"" + g_tool + "\" " + arguments;
  const support::StartedProcess started = support::StartProcess(command, {}, writeEnd.get());
  // The parent's copy must go before reading: while it is open the pipe never reports its end, and
  // the loop below would hang.
  writeEnd.reset();
  // An exit code of all ones stays in place when the tool cannot be started.
  Outcome outcome{~0u, {}};
  if (!started) {
    ADD_FAILURE() << "cannot start " << command << ": " << GetLastError();
    return outcome;
  }
  char buffer[4096];
  DWORD got = 0;
  // Drained before the wait, since a child blocked on a full pipe would never exit.
  while (ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    outcome.out.append(buffer, got);
  WaitForSingleObject(started.process.get(), INFINITE);
  GetExitCodeProcess(started.process.get(), &outcome.exitCode);
  // The C runtime writes "\r\n" for each line.
  std::string lf;
  for (char c : outcome.out) {
    if (c != '\r') lf += c;
  }
  outcome.out = lf;
  return outcome;
}

TEST(VelmoraUnzip, PrintsPercentagesThenResult) {
  const std::string folder = support::TestFolder("tool");
  ASSERT_TRUE(support::WriteWholeFile(
      folder + "a.zip", support::Build({support::Folder("top/"), support::File("top/a", "alpha"),
                                        support::File("top/b", "beta")})));
  // Three entries give 100/3 = 33, 200/3 = 66 and then 100, after the opening 0.
  const Outcome ok = RunTool(folder + "a.zip " + folder + "dest");
  EXPECT_EQ(ok.exitCode, 0u);
  EXPECT_EQ(ok.out, "0\n33\n66\n100\nresult 1\n");
  EXPECT_EQ(support::ReadWholeFile(folder + "dest\\top\\b"), "beta");

  // A missing archive shows only in the result line; the exit code is still 0.
  const Outcome missing = RunTool(folder + "none.zip " + folder + "dest2");
  EXPECT_EQ(missing.exitCode, 0u);
  EXPECT_EQ(missing.out, "0\nresult -1\n");
}

TEST(VelmoraUnzip, UsageErrorExitsTwo) {
  // No argument, one and three: each count next to the required two.
  for (const char* arguments : {"", "only-one", "a b c"}) {
    const Outcome o = RunTool(arguments);
    EXPECT_EQ(o.exitCode, 2u) << arguments;
    EXPECT_NE(o.out.find("usage: velmora-unzip ARCHIVE DESTINATION"), std::string::npos);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own flags from argv, so just the tool's path may
  // remain.
  if (argc != 2) {
    std::fprintf(stderr, "usage: extract_tool_test PATH-OF-velmora-unzip.exe\n");
    return 2;
  }
  g_tool = support::WindowsPath(argv[1]);
  return RUN_ALL_TESTS();
}
