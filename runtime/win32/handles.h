// Move-only owners of every kind of Win32 handle and GDI object the program and its tests hold:
// each releases its handle once, with the call that matches how it was made. One template, one
// alias per kind; the scoped selections and paints at the end restore what they changed.
#pragma once

#include <windows.h>

#include <utility>

namespace rt {

template <typename Handle, typename Release>
class UniqueHandleOf {
 public:
  UniqueHandleOf() = default;
  explicit UniqueHandleOf(Handle h) : h_(h) {}
  UniqueHandleOf(UniqueHandleOf&& o) noexcept : h_(o.release()) {}
  UniqueHandleOf& operator=(UniqueHandleOf&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueHandleOf(const UniqueHandleOf&) = delete;
  UniqueHandleOf& operator=(const UniqueHandleOf&) = delete;
  ~UniqueHandleOf() { reset(); }

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  Handle release() { return std::exchange(h_, nullptr); }
  void reset(Handle h = nullptr) {
    if (h_) Release{}(h_);
    h_ = h;
  }

 private:
  Handle h_ = nullptr;
};

struct CloseHandleCall {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
struct FindCloseCall {
  void operator()(HANDLE h) const { FindClose(h); }
};
struct DestroyWindowCall {
  void operator()(HWND h) const { DestroyWindow(h); }
};
struct DeleteObjectCall {
  void operator()(HGDIOBJ h) const { DeleteObject(h); }
};
struct DeleteDcCall {
  void operator()(HDC h) const { DeleteDC(h); }
};
struct DestroyIconCall {
  void operator()(HICON h) const { DestroyIcon(h); }
};
struct FreeLibraryCall {
  void operator()(HMODULE h) const { FreeLibrary(h); }
};
struct LocalFreeCall {
  void operator()(void* h) const { LocalFree(h); }
};

struct ReleaseScreenDcCall {
  void operator()(HDC h) const { ReleaseDC(nullptr, h); }
};

// CreateFile and FindFirstFile report failure as INVALID_HANDLE_VALUE, the owners as null.
inline HANDLE NullIfInvalid(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }

using UniqueHandle = UniqueHandleOf<HANDLE, CloseHandleCall>;  // file, folder, process, thread
using UniqueFind = UniqueHandleOf<HANDLE, FindCloseCall>;      // from FindFirstFile
using UniqueWindow = UniqueHandleOf<HWND, DestroyWindowCall>;
using UniqueBitmap = UniqueHandleOf<HBITMAP, DeleteObjectCall>;
using UniqueBrush = UniqueHandleOf<HBRUSH, DeleteObjectCall>;
using UniqueFont = UniqueHandleOf<HFONT, DeleteObjectCall>;
using UniqueMemoryDc = UniqueHandleOf<HDC, DeleteDcCall>;       // from CreateCompatibleDC
using UniqueIcon = UniqueHandleOf<HICON, DestroyIconCall>;      // from LoadImage without LR_SHARED
using UniqueModule = UniqueHandleOf<HMODULE, FreeLibraryCall>;  // from LoadLibraryEx
using UniqueLocal = UniqueHandleOf<void*, LocalFreeCall>;       // memory the system allocated
using UniqueScreenDc = UniqueHandleOf<HDC, ReleaseScreenDcCall>;  // from GetDC(nullptr)

// An object selected into a DC for one scope; the DC's previous object comes back at the end.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~ScopedSelect() {
    if (old_) SelectObject(dc_, old_);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  bool ok() const { return old_ != nullptr && old_ != HGDI_ERROR; }

 private:
  HDC dc_;       // not owned
  HGDIOBJ old_;  // not owned
};

// BeginPaint … EndPaint for one WM_PAINT.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
  ~PaintScope() { EndPaint(window_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }
  const RECT& area() const { return ps_.rcPaint; }

 private:
  HWND window_;  // not owned
  PAINTSTRUCT ps_{};
  HDC dc_;  // owned by the paint: released by EndPaint
};

}  // namespace rt
