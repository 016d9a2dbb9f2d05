// Test helpers for drops: OLE on the test's thread, a window to drop on, the data a
// dragging program offers (a CF_HDROP file list and/or CF_TEXT), and a real OLE drag
// (DoDragDrop) onto a window with chosen keys held.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

class ScopedOle {
 public:
  ScopedOle() : ok_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~ScopedOle() {
    if (ok_)
      OleUninitialize();
  }
  ScopedOle(const ScopedOle&) = delete;
  ScopedOle& operator=(const ScopedOle&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// A plain visible top-level window. Not a STATIC control: those answer HTTRANSPARENT
// to hit tests, so a drag would never find them. Shown without activation: under Wine
// with no window manager, destroying an activated window waits two seconds for one.
class DropTestWindow {
 public:
  DropTestWindow(int left = 100, int top = 100) {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "FileSelectionTestWindow";
    RegisterClassA(&window_class);  // fails harmlessly once the class exists
    window_ = CreateWindowExA(0, window_class.lpszClassName, "", WS_POPUP, left, top, 300, 200,
                              nullptr, nullptr, window_class.hInstance, nullptr);
    ShowWindow(window_, SW_SHOWNOACTIVATE);
  }
  ~DropTestWindow() {
    if (window_ != nullptr)
      DestroyWindow(window_);
  }
  DropTestWindow(const DropTestWindow&) = delete;
  DropTestWindow& operator=(const DropTestWindow&) = delete;

  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// A file list as a drag source hands it over: DROPFILES, then each path and a NUL, then
// one more NUL. The paths are given in UTF-8; `wide` writes them as UTF-16, as the file
// manager does, else in the ANSI code page.
inline std::string FileListBytes(const std::vector<std::string>& paths, bool wide) {
  DROPFILES header = {};
  header.pFiles = sizeof header;
  header.fWide = wide;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  for (const std::string& path : paths) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide_path(units, L'\0');  // the converted NUL included
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide_path.data(), units);
    if (wide) {
      bytes.append(reinterpret_cast<const char*>(wide_path.data()), units * sizeof(wchar_t));
      continue;
    }
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide_path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(size, '\0');  // the converted NUL included
    WideCharToMultiByte(CP_ACP, 0, wide_path.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    bytes += ansi;
  }
  // The list ends in an empty name; an empty list is that empty name twice, as readers
  // step over the first name before they look for the end.
  const std::size_t unit = wide ? sizeof(wchar_t) : 1;
  bytes.append(paths.empty() ? 2 * unit : unit, '\0');
  return bytes;
}

// Offers each format in global memory that it keeps itself: every medium it hands out
// names a counter as pUnkForRelease, so ReleaseStgMedium is counted instead of freeing
// the memory.
class TestDataObject final : public IDataObject {
 public:
  TestDataObject() = default;
  ~TestDataObject() {
    for (Entry& entry : entries_)
      GlobalFree(entry.memory);
  }
  TestDataObject(const TestDataObject&) = delete;
  TestDataObject& operator=(const TestDataObject&) = delete;

  void Offer(CLIPFORMAT format, const std::string& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    entries_.push_back({format, memory});
  }

  int data_handed_out = 0;
  int media_released() const { return release_counter_.releases; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    const Entry* entry = Find(format);
    if (entry == nullptr)
      return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = entry->memory;
    medium->pUnkForRelease = &release_counter_;
    ++data_handed_out;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return Find(format) != nullptr ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  struct Entry {
    CLIPFORMAT format;
    HGLOBAL memory;
  };

  struct ReleaseCounter final : IUnknown {
    int releases = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override {
      ++releases;
      return 1;
    }
  };

  const Entry* Find(const FORMATETC* format) const {
    if (format == nullptr || !(format->tymed & TYMED_HGLOBAL))
      return nullptr;
    if (format->dwAspect != DVASPECT_CONTENT)
      return nullptr;
    for (const Entry& entry : entries_) {
      if (entry.format == format->cfFormat)
        return &entry;
    }
    return nullptr;
  }

  std::vector<Entry> entries_;
  ReleaseCounter release_counter_;
};

// Keeps the drag going for a few rounds, then drops; remembers the last effect the
// target offered (what the cursor would show).
class TestDropSource final : public IDropSource {
 public:
  DWORD last_feedback = 0xFFFFFFFF;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropSource)) {
      *object = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override {
    return ++rounds_ >= 4 ? DRAGDROP_S_DROP : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    last_feedback = effect;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  int rounds_ = 0;
};

struct DragOutcome {
  HRESULT result;
  DWORD effect;         // the answer DoDragDrop gives the source
  DWORD last_feedback;  // the effect the cursor showed
};

// A whole OLE drag onto the middle of `window`, with the keys (MK_SHIFT, MK_CONTROL)
// held in this thread's key state, which is where DoDragDrop reads them.
inline DragOutcome DragOnto(HWND window, IDataObject* data, DWORD allowed, DWORD keys) {
  RECT area;
  GetWindowRect(window, &area);
  SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);

  BYTE saved[256], held[256];
  GetKeyboardState(saved);
  std::memcpy(held, saved, sizeof held);
  held[VK_LBUTTON] = 0x80;
  held[VK_SHIFT] = (keys & MK_SHIFT) ? 0x80 : 0;
  held[VK_CONTROL] = (keys & MK_CONTROL) ? 0x80 : 0;
  SetKeyboardState(held);

  TestDropSource source;
  DWORD effect = 0xFFFFFFFF;
  const HRESULT result = DoDragDrop(data, &source, allowed, &effect);
  SetKeyboardState(saved);
  return {result, effect, source.last_feedback};
}
