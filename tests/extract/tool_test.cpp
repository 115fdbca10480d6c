// velmora-unzip, run as its own process: its output lines and exit codes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/extract/test_files.h"
#include "tests/extract/zip_builder.h"

namespace {

std::string g_tool;  // the Windows path of velmora-unzip.exe

struct Outcome {
  DWORD exitCode;
  std::string out;
};

Outcome RunTool(const std::string& arguments) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &sa, 0));
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + g_tool + "\" " + arguments;
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &si, &pi);
  CloseHandle(writeEnd);
  Outcome outcome{~0u, {}};
  if (!started) {
    ADD_FAILURE() << "cannot start " << command << ": " << GetLastError();
    CloseHandle(readEnd);
    return outcome;
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
    outcome.out.append(buffer, got);
  CloseHandle(readEnd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  GetExitCodeProcess(pi.hProcess, &outcome.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The C runtime writes "\r\n" for each line.
  std::string lf;
  for (char c : outcome.out) {
    if (c != '\r') lf += c;
  }
  outcome.out = lf;
  return outcome;
}

TEST(VelmoraUnzip, PrintsPercentagesThenResult) {
  const std::string folder = ziptest::TestFolder("tool");
  ASSERT_TRUE(ziptest::WriteBytes(
      folder + "a.zip", ziptest::Build({ziptest::Folder("top/"), ziptest::File("top/a", "alpha"),
                                        ziptest::File("top/b", "beta")})));
  const Outcome ok = RunTool(folder + "a.zip " + folder + "dest");
  EXPECT_EQ(ok.exitCode, 0u);
  EXPECT_EQ(ok.out, "0\n33\n66\n100\nresult 1\n");
  EXPECT_EQ(ziptest::ReadBytes(folder + "dest\\top\\b"), "beta");

  const Outcome missing = RunTool(folder + "none.zip " + folder + "dest2");
  EXPECT_EQ(missing.exitCode, 0u);
  EXPECT_EQ(missing.out, "0\nresult -1\n");
}

TEST(VelmoraUnzip, UsageErrorExitsTwo) {
  for (const char* arguments : {"", "only-one", "a b c"}) {
    const Outcome o = RunTool(arguments);
    EXPECT_EQ(o.exitCode, 2u) << arguments;
    EXPECT_NE(o.out.find("usage: velmora-unzip ARCHIVE DESTINATION"), std::string::npos);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: extract_tool_test PATH-OF-velmora-unzip.exe\n");
    return 2;
  }
  g_tool = ziptest::WindowsPath(argv[1]);
  return RUN_ALL_TESTS();
}
