#include "window/main_window.h"

#include "base/wide_text.h"
#include "cipher/startup_decipher.h"
#include "cipher/startup_texts.h"
#include "run/job_tables.h"
#include "texts/program_texts.h"
#include "window/log_box.h"
#include "window/main_window_layout.h"
#include "window/window_frame.h"

namespace {

// The private messages, sent by any thread and carried out on the window's thread while
// the sender waits.
constexpr UINT append_log_message = WM_APP + 1;     // lparam: the UTF-16 line, NUL-ended
constexpr UINT read_path_box_message = WM_APP + 2;  // lparam: std::string* to fill
constexpr UINT job_ended_message = WM_APP + 3;
// Posted by the job's thread, which does not wait: the job's progress has a new figure.
constexpr UINT progress_message = WM_APP + 4;

constexpr UINT_PTR progress_timer = 1;

// The shell's announcement that the window's taskbar button exists; 0 if it could not be
// registered, which no message has.
const UINT taskbar_button_created = RegisterWindowMessageW(L"TaskbarButtonCreated");

std::wstring WindowText(HWND window) {
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

// Deciphered bytes as a text: up to the first zero byte.
std::string AsText(const std::string& bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

bool KeyHeld(int key) {
  return (GetKeyState(key) & 0x8000) != 0;
}

}  // namespace

bool MainWindow::RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = main_window_class;
  return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool MainWindow::Open(HINSTANCE instance) {
  const POINT at = CentredPosition(layout::window_width, layout::window_height);
  if (CreateWindowExW(0, main_window_class, L"", layout::window_style, at.x, at.y,
                      layout::window_width, layout::window_height, nullptr, nullptr, instance,
                      this) == nullptr) {
    return false;
  }
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  SetFocus(path_box_);
  return true;
}

bool MainWindow::HandleDialogKeys(MSG& message) {
  return hwnd_ != nullptr && IsDialogMessageW(hwnd_, &message);
}

// The one trampoline: `this` arrives with WM_NCCREATE and stays in the window's user data.
LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr)
    return DefWindowProcW(window, message, wparam, lparam);
  const LRESULT result = self->HandleMessage(message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (taskbar_button_created != 0 && message == taskbar_button_created) {
    progress_.OnTaskbarButtonCreated();
    return 0;
  }
  switch (message) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_SETFONT:
      OnSetFont(reinterpret_cast<HFONT>(wparam));
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_CTLCOLORSTATIC:
      return OnControlColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_DESTROY:
      OnWindowDestroying();
      return 0;
    case append_log_message:
      OnAppendLogLine(reinterpret_cast<const wchar_t*>(lparam));
      return 0;
    case read_path_box_message:
      OnReadPathBox(reinterpret_cast<std::string*>(lparam));
      return 0;
    case job_ended_message:
      AllowNextJob();
      progress_.OnJobEnded();
      return 0;
    case progress_message:
      progress_.OnPosted();
      return 0;
    case WM_TIMER:
      if (wparam == progress_timer)
        progress_.OnTimer();
      return 0;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// The controls of the layout table, then the creation sequence. False when a control
// could not be made, which makes the window's creation fail.
bool MainWindow::OnCreate() {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageW(hwnd_, WM_SETFONT, font, FALSE);
  for (const ControlLayout& control : layout::controls) {
    HWND child = CreateWindowExW(
        control.ex_style, control.window_class, WideFromGbk(control.text).c_str(), control.style,
        control.left, control.top, control.width, control.height, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
    if (child == nullptr)
      return false;
    SendMessageW(child, WM_SETFONT, font, FALSE);
  }
  progress_.Attach(hwnd_, progress_message, progress_timer);
  path_box_ = GetDlgItem(hwnd_, 编辑框1);
  log_box_ = GetDlgItem(hwnd_, 编辑框2);
  // 0 lifts the limit to the largest the system allows.
  SendMessageW(path_box_, EM_LIMITTEXT, 0, 0);
  SendMessageW(log_box_, EM_LIMITTEXT, 0, 0);
  LeaveDialogKeysToWindow(log_box_);

  OnWindowCreated();
  created_ = true;
  return true;
}

void MainWindow::OnWindowCreated() {
  AdjustWindowStyle(hwnd_);
  AppendLog(texts::drop_supported);
  const std::string key = StartupKeyText();
  SetWindowTextW(hwnd_,
                 WideFromGbk(AsText(StartupDecipher(CaptionCipherBytes(), key, 0, 0, 0))).c_str());
  AppendLog(AsText(StartupDecipher(LogLineCipherBytes(), key, 0, 0, 0)));
  RegisterDropTarget(hwnd_, *this);
  AcceptDroppedFiles();
  PrepareJobTables();
}

void MainWindow::OnCommand(int id, int notification) {
  if (notification != BN_CLICKED)
    return;
  switch (id) {
    case 按钮1:
      OnBrowseClicked(*this);
      break;
    case 按钮2:
      OnProcessClicked(*this);
      break;
    case IDCANCEL:  // sent by the dialog keys' handling for Esc
      OnCancelKey();
      break;
  }
}

// Esc closes the window as its close button does, but not with Ctrl, Shift or Alt held.
void MainWindow::OnCancelKey() {
  if (KeyHeld(VK_CONTROL) || KeyHeld(VK_SHIFT) || KeyHeld(VK_MENU))
    return;
  PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

// A window keeps no font of its own; the main window keeps one, as a dialog does, so the
// window shares its controls' font.
void MainWindow::OnSetFont(HFONT font) {
  font_ = font;
}

// A read-only edit paints like a static control, in the button-face colour; the two
// boxes show black on white instead.
LRESULT MainWindow::OnControlColour(HDC dc, HWND control) {
  if (control != path_box_ && control != log_box_) {
    return DefWindowProcW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(control));
  }
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}

// Ends the message loop with 0; the program ends after it, once no handler of this
// object is running any more, so the end may release the object. A window whose creation
// failed ends nothing: that failure is its opener's to report.
void MainWindow::OnWindowDestroying() {
  if (!created_)
    return;
  RevokeDropTarget();
  PostQuitMessage(0);
}

void MainWindow::OnAppendLogLine(const wchar_t* line) {
  AppendText(log_box_, line);
}

void MainWindow::OnReadPathBox(std::string* text) {
  *text = Utf8FromWide(WindowText(path_box_));
}

std::string MainWindow::ReadPathBox() {
  std::string text;
  SendMessageW(hwnd_, read_path_box_message, 0, reinterpret_cast<LPARAM>(&text));
  return text;
}

void MainWindow::AppendLog(const std::string& message) {
  SendLogLine(WideFromGbk(message));
}

void MainWindow::AppendPathLog(const std::string& text, const std::string& path,
                               const std::string& text_end) {
  SendLogLine(WideFromGbk(text) + WideFromUtf8(path) + WideFromGbk(text_end));
}

void MainWindow::SendLogLine(const std::wstring& message) {
  const std::wstring line = L" -" + message + L"\r\n";
  // From the job's thread, the job waits here until the window's thread has appended the
  // line, so the window's thread must never wait for the job. Each line is appended
  // whole in one step there, so lines of different threads never split each other.
  SendMessageW(hwnd_, append_log_message, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void MainWindow::Progress(std::int32_t done) {
  progress_.Post(done);
}

void MainWindow::WriteFailed() {
  progress_.PostWriteFailed();
}

void MainWindow::JobEnded() {
  // Sent, not posted: a post can fail (a full queue), and a lost end would leave every
  // later click refused as busy. The job waits here as it does for its log lines.
  SendMessageW(hwnd_, job_ended_message, 0, 0);
}

void MainWindow::SetPathBoxText(const std::string& text) {
  SetWindowTextW(path_box_, WideFromUtf8(text).c_str());
}
