/*
 * Turns an OLE drag over the window into one text of file paths. DragEnter asks the data object
 * for the accepted formats and keeps the verdict in acceptable_, which DragOver and Drop reuse,
 * since DragOver is given no data object. Drop then reads the paths and hands them to the handler.
 */
#include "window/drop_target.h"

#include <shellapi.h>

#include <algorithm>
#include <optional>

#include "base/wide_text.h"

DWORD ChooseDropEffect(DWORD keys, DWORD allowed, bool acceptable) {
  if (!acceptable)
    return DROPEFFECT_NONE;
  const bool ctrl = (keys & MK_CONTROL) != 0;
  const bool shift = (keys & MK_SHIFT) != 0;
  // Ctrl is settled before Shift is looked at, so Ctrl+Shift ends here with no effect. A key's
  // effect has no fallback: Ctrl over a source that allows only a move gives none, not a move.
  if (ctrl)
    return !shift && (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (shift)
    return allowed & DROPEFFECT_MOVE ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
  for (DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK}) {
    if (allowed & effect)
      return effect;
  }
  return DROPEFFECT_NONE;
}

std::string FileDropText(const std::vector<std::string>& paths) {
  if (paths.size() == 1)
    return paths.front();
  std::string text;
  for (const std::string& path : paths)
    text += path + "\r\n";
  return text;
}

namespace {

FORMATETC GlobalMemoryFormat(CLIPFORMAT format) {
  return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

class ScopedMedium {
 public:
  ScopedMedium() = default;
  ~ScopedMedium() { ReleaseStgMedium(&medium); }
  ScopedMedium(const ScopedMedium&) = delete;
  ScopedMedium& operator=(const ScopedMedium&) = delete;

  STGMEDIUM medium = {};  // TYMED_NULL until GetData fills it; releasing that is a no-op
};

// The full paths of a dropped file list in UTF-8, in the source's order; nothing when the data
// holds no file list. The HDROP belongs to the medium: it is read before the medium is
// released, and never handed to DragFinish, which is only for WM_DROPFILES.
std::optional<std::vector<std::string>> ReadDroppedFiles(IDataObject* data) {
  FORMATETC format = GlobalMemoryFormat(CF_HDROP);
  ScopedMedium owned;
  if (FAILED(data->GetData(&format, &owned.medium)))
    return std::nullopt;
  if (owned.medium.tymed != TYMED_HGLOBAL)
    return std::nullopt;
  HDROP drop = static_cast<HDROP>(owned.medium.hGlobal);

  // The index 0xFFFFFFFF makes DragQueryFileW return the number of files instead of a name.
  std::vector<std::string> paths(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  for (UINT i = 0; i < paths.size(); ++i) {
    // Asked for its length first, so no name is cut at some fixed size.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    // The length leaves out the closing NUL, but the call writes one: a name of 12 units needs a
    // buffer of 13, and the resize cuts it back to 12.
    std::wstring path(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(std::min(copied, length));
    paths[i] = Utf8FromWide(path);
  }
  return paths;
}

}  // namespace

DropTarget::DropTarget(FileDropHandler on_file_drop) : on_file_drop_(std::move(on_file_drop)) {}

DropTarget::~DropTarget() {
  Revoke();
}

bool DropTarget::Register(HWND window) {
  if (registered_window_ != nullptr)
    return false;
  if (FAILED(RegisterDragDrop(window, this)))
    return false;
  registered_window_ = window;
  return true;
}

void DropTarget::Revoke() {
  // Makes a second call harmless, such as the destructor's after an explicit Revoke.
  if (registered_window_ == nullptr)
    return;
  RevokeDragDrop(registered_window_);
  registered_window_ = nullptr;
  acceptable_ = false;
}

HRESULT DropTarget::QueryInterface(REFIID id, void** object) {
  if (object == nullptr)
    return E_POINTER;
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG DropTarget::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG DropTarget::Release() {
  return static_cast<ULONG>(InterlockedDecrement(&references_));
}

bool DropTarget::OffersAcceptedFormat(IDataObject* data) const {
  if (data == nullptr)
    return false;
  auto offers = [data](UINT format) {
    FORMATETC wanted = GlobalMemoryFormat(static_cast<CLIPFORMAT>(format));
    // Compared with S_OK because S_FALSE would pass a SUCCEEDED test. The query transfers no data.
    return data->QueryGetData(&wanted) == S_OK;
  };
  // One accepted format is enough, and a kind that is switched off is not asked for.
  return (accept_files && offers(CF_HDROP)) || (accept_text && offers(CF_TEXT)) ||
         (accept_html && offers(RegisterClipboardFormatA("HTML Format"))) ||
         (accept_url && offers(RegisterClipboardFormatA("UniformResourceLocator")));
}

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) {
  if (effect == nullptr)
    return E_INVALIDARG;
  acceptable_ = OffersAcceptedFormat(data);
  *effect = ChooseDropEffect(keys, *effect, acceptable_);
  return S_OK;
}

HRESULT DropTarget::DragOver(DWORD keys, POINTL, DWORD* effect) {
  if (effect == nullptr)
    return E_INVALIDARG;
  *effect = ChooseDropEffect(keys, *effect, acceptable_);
  return S_OK;
}

HRESULT DropTarget::DragLeave() {
  acceptable_ = false;
  return S_OK;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect) {
  if (effect == nullptr)
    return E_INVALIDARG;
  // On entry *effect holds the effects the source allows, so it must be read before it is
  // overwritten below. The keys are those held at the drop, the verdict is still DragEnter's.
  const DWORD chosen = ChooseDropEffect(keys, *effect, acceptable_);
  acceptable_ = false;
  *effect = DROPEFFECT_NONE;
  // The verdict may rest on another accepted kind, such as text; only file lists are read, so with
  // accept_files off the drop ends here.
  if (chosen == DROPEFFECT_NONE || !accept_files || data == nullptr)
    return S_OK;

  // The names are copied out and the medium released before the event runs.
  std::optional<std::vector<std::string>> paths = ReadDroppedFiles(data);
  // No file list raises no event, whereas a list with no entries still raises one, with an empty
  // text.
  if (paths && on_file_drop_)
    on_file_drop_(FileDropText(*paths));
  return S_OK;
}
