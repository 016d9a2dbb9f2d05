/*
 * Creates the shell's taskbar list object, initialises it and wraps it for one window, so that
 * state and value calls go straight to that window's button.
 */
#include "window/taskbar_progress.h"

#include <shobjidl.h>

namespace {

class ShellTaskbarProgress final : public TaskbarProgress {
 public:
  ShellTaskbarProgress(ITaskbarList3* list, HWND window) : list_(list), window_(window) {}
  // A copy would release the same single reference a second time.
  ShellTaskbarProgress(const ShellTaskbarProgress&) = delete;
  ShellTaskbarProgress& operator=(const ShellTaskbarProgress&) = delete;
  ~ShellTaskbarProgress() override { list_->Release(); }

  void SetState(State state) override {
    // Indexed by the numeric value of State, so the order must match the enum: State::error is 2
    // and picks TBPF_ERROR.
    static constexpr TBPFLAG flags[] = {TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_ERROR};
    list_->SetProgressState(window_, flags[static_cast<int>(state)]);
  }
  void SetValue(std::uint64_t done, std::uint64_t total) override {
    list_->SetProgressValue(window_, done, total);
  }

 private:
  ITaskbarList3* list_;  // owned: one reference
  HWND window_;
};

}  // namespace

std::unique_ptr<TaskbarProgress> OpenTaskbarProgress(HWND window) {
  ITaskbarList3* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&list)))) {
    return nullptr;
  }
  if (FAILED(list->HrInit())) {
    // No wrapper owns the reference yet, so it is given back here.
    list->Release();
    return nullptr;
  }
  return std::make_unique<ShellTaskbarProgress>(list, window);
}
