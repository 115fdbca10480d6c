// The test bench itself: code page, the unprivileged user's drive C, the virtual desktop.
#include <windows.h>

#include <gtest/gtest.h>

TEST(Bench, AnsiCodePageIs936) {
  EXPECT_EQ(GetACP(), 936u);
}

TEST(Bench, CreatesAndRemovesFileAtRootOfDriveC) {
  const char* path = "C:\\velmora-bench.txt";
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(h);
  EXPECT_TRUE(DeleteFileA(path));
  EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
}

TEST(Bench, WindowSeesVirtualDesktopSize) {
  HWND w = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1366);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  DestroyWindow(w);
}
