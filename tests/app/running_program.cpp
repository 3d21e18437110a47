// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/running_program.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "window/control_table.h"

extern char** environ;

namespace app_testing {
namespace {

using namespace std::chrono_literals;

const window::ControlRow& Row(const char* control) {
  for (const auto& row : window::ControlTable()) {
    if (std::string_view(row.name) == control) return row;
  }
  throw std::invalid_argument(std::string("no control ") + control);
}

bool NamesAPort(const std::vector<std::string>& options) {
  return std::find_if(options.begin(), options.end(), [](const std::string& option) {
           return option == "--port" || option == "--virtual-serial";
         }) != options.end();
}

std::string Centre(int start, int size) { return std::to_string(window::Pixels(start + size / 2)); }

void WriteSettings(const std::filesystem::path& config) {
  std::filesystem::create_directories(config / "Quendra");
  std::ofstream(config / "Quendra" / "Quendra.conf")
      << "[Settings]\nMainLeft=0\nMainTop=0\nMainWidth=" << window::kClientWidth
      << "\nMainHeight=" << window::kClientHeight << "\n";
}

std::vector<std::string> Environment(const std::string& display,
                                     const std::filesystem::path& config) {
  std::vector<std::string> environment{"DISPLAY=" + display, "XDG_CONFIG_HOME=" + config.string(),
                                       "QT_QPA_PLATFORM=xcb"};
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view name =
        std::string_view(*variable).substr(0, std::string_view(*variable).find('='));
    if (name != "DISPLAY" && name != "XDG_CONFIG_HOME" && name != "QT_QPA_PLATFORM") {
      environment.emplace_back(*variable);
    }
  }
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& string : strings) pointers.push_back(string.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

RunningProgram::RunningProgram(const testing_support::XvfbServer& server,
                               const std::filesystem::path& folder,
                               const std::vector<std::string>& options)
    : server_(server), folder_(folder) {
  WriteSettings(folder_ / "config");
  std::vector<std::string> arguments{QUENDRA_PROGRAM, "--trace", trace().string()};
  if (!NamesAPort(options)) arguments.emplace_back("--virtual");
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<std::string> environment = Environment(server.display(), folder_ / "config");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder_ / "stderr.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int error = posix_spawn(&pid_, QUENDRA_PROGRAM, &actions, nullptr,
                                Pointers(arguments).data(), Pointers(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " QUENDRA_PROGRAM);
  for (auto waited = 0ms; waited < 10s; waited += 20ms) {
    if (const auto windows = WindowsNamedQuendra(); !windows.empty()) {
      mainWindow_ = windows.front();
      std::this_thread::sleep_for(200ms);  // let it paint and take input
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  throw std::runtime_error("the window never appeared: " + errorOutput());
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void RunningProgram::PointAt(const char* control) const {
  const auto& row = Row(control);
  server_.Xdotool(
      {"mousemove", "--sync", Centre(row.left, row.width), Centre(row.top, row.height)});
}

void RunningProgram::Click(const char* control) const {
  PointAt(control);
  server_.Xdotool({"click", "1"});
}

void RunningProgram::TypeInto(const char* control, const std::string& text) const {
  Click(control);
  server_.Xdotool({"windowfocus", "--sync", std::to_string(mainWindow_)});
  server_.Xdotool({"key", "ctrl+a", "BackSpace"});
  server_.Xdotool({"type", text});
}

bool RunningProgram::WaitForMessageBox(std::chrono::seconds most) const {
  for (auto waited = 0ms; waited < most; waited += 50ms) {
    if (WindowsNamedQuendra().size() >= 2) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

void RunningProgram::CloseMessageBox() const {
  for (const auto window : WindowsNamedQuendra()) {
    if (window == mainWindow_) continue;
    server_.Xdotool({"windowfocus", "--sync", std::to_string(window)});
    server_.Xdotool({"key", "Return"});
    return;
  }
}

int RunningProgram::StopWith(int signal) {
  ::kill(pid_, signal);
  return Wait();
}

void RunningProgram::Send(int signal) const { ::kill(pid_, signal); }

std::optional<int> RunningProgram::WaitAtMost(std::chrono::milliseconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

// What a window manager sends when the user closes a window.
int RunningProgram::Close() {
  Display* display = XOpenDisplay(server_.display().c_str());
  if (!display) throw std::runtime_error("cannot open " + server_.display());
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = mainWindow_;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, mainWindow_, False, NoEventMask, &event);
  XCloseDisplay(display);
  return Wait();
}

int RunningProgram::Wait() {
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

std::string RunningProgram::errorOutput() const {
  std::ifstream in(folder_ / "stderr.txt");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* NameOf(Busy busy) {
  static const char* const kNames[] = {"operation mode", "programming", "calibration", "idle"};
  return kNames[static_cast<int>(busy)];
}

void Start(const RunningProgram& program, Busy busy) {
  switch (busy) {
    case Busy::kOperationMode: return program.Click("Command16");
    case Busy::kProgramming: program.Click("Command1"); return program.Click("Command2");
    case Busy::kCalibration: program.Click("Command3"); return program.Click("Command5");
    case Busy::kIdle: return;
  }
}

// The mapped top-level windows titled "Quendra": the main window first.
std::vector<unsigned long> RunningProgram::WindowsNamedQuendra() const {
  std::vector<unsigned long> found;
  Display* display = XOpenDisplay(server_.display().c_str());
  if (!display) return found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable && XFetchName(display, children[i], &name) && name) {
        if (std::string_view(name) == "Quendra") found.push_back(children[i]);
        XFree(name);
      }
    }
    XFree(children);
  }
  XCloseDisplay(display);
  std::stable_partition(found.begin(), found.end(),
                        [&](unsigned long w) { return w == mainWindow_; });
  return found;
}

}  // namespace app_testing
