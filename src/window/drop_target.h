// The OLE drop target through which other programs drop files on the main window.
//
// Use:
// 1. Initialise OLE on the window's thread (start-up does it).
// 2. Register(window) makes the object that window's drop target.
// 3. Turn on the kinds of data to accept (the program turns on accept_files only). A
//    drag is weighed against them when it enters.
// 4. OLE calls DragEnter, DragOver, DragLeave and Drop on the window's thread. A drop of
//    a file list raises the file-drop event once, with the whole list as one Text.
// 5. Revoke() while the window still exists (WM_DESTROY at the latest).
//
// Every drop is answered with DROPEFFECT_NONE, whatever effect the cursor showed: to the
// source nothing happened, so it never deletes the files after a "move".
#pragma once

#include <windows.h>

#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

// The effect offered for a drag, given the keys held (MK_CONTROL, MK_SHIFT) and the
// effects the source allows. An unacceptable drag and Ctrl+Shift get none; Ctrl copy,
// Shift move; with neither key copy, else move, else link; each only if allowed.
DWORD ChooseDropEffect(DWORD keys, DWORD allowed, bool acceptable);

// The file-drop event's Text: one path as it is; two or more each followed by "\r\n";
// none the empty Text.
std::string FileDropText(const std::vector<std::string>& paths);

class DropTarget final : public IDropTarget {
 public:
  using FileDropHandler = std::function<void(const std::string& text)>;

  explicit DropTarget(FileDropHandler on_file_drop);
  ~DropTarget();  // revokes a registration that is still in place
  DropTarget(const DropTarget&) = delete;
  DropTarget& operator=(const DropTarget&) = delete;

  // False without doing anything when already registered, and false when the system
  // refuses (no OLE on this thread, not a window of this process, a window that has a
  // drop target already).
  bool Register(HWND window);

  // Undoes a registration that succeeded; nothing otherwise.
  void Revoke();

  bool accept_text = false;   // CF_TEXT
  bool accept_html = false;   // "HTML Format"
  bool accept_url = false;    // "UniformResourceLocator"
  bool accept_files = false;  // CF_HDROP

  // The object lives as long as its owner, not by its reference count: the count only
  // lets OLE hold it between Register and Revoke.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                 DWORD* effect) override;

 private:
  bool OffersAcceptedFormat(IDataObject* data) const;

  FileDropHandler on_file_drop_;
  HWND registered_window_ = nullptr;
  bool acceptable_ = false;  // what DragEnter found for the drag now over the window
  LONG references_ = 0;
};
