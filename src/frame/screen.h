#pragma once
// The Screen service: everything the program's logic shows the user goes through this interface, so
// that logic never opens a widget. The Qt implementation lives in frame/forms; ScriptedScreen
// (scripted_screen.h) records what was shown and answers from a script, for tests.
//
// Every text passed here is Windows-1252 bytes; the implementation converts at its edge. A line
// break inside a message text is a carriage return (optionally followed by a line feed).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::frame {

enum class Icon { kStop, kInformation, kQuestion, kExclamation };
enum class Buttons { kOk, kYesNo, kOkCancel };

// Answers of a message box, as the program stores them in gndispcode.
inline constexpr int kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7;

struct MessageBox {
  std::string code{};  // the message's code (E00012, Q00005 ...), for tests and tracing
  std::string title{};
  std::string text{};
  Icon icon = Icon::kInformation;
  Buttons buttons = Buttons::kOk;
};

// What the fatal error window shows; each value already as text.
struct FatalError {
  std::string number{};
  std::string message{};
  std::string line_text{};
  std::string program{};
  std::string line_number{};
};

// Where the status window stands: centred on the main window, or at a distance from its top left.
struct StatusPlacement {
  bool auto_center = true;
  int top = 0;
  int left = 0;
};

// A file dialog as one purpose asks for it (open, save as, delete, zip, unzip, import, browse,
// remove a table). The user may move to any directory and ask for any file type; the caller checks
// what comes back.
struct FileDialog {
  std::string title{};               // the window's title; empty: the prompt stands in
  std::string prompt{};              // beside the file name ("Open: ")
  std::string button{};              // the accept button's caption ("Open")
  std::string start_dir{};           // program text ending in the separator
  std::string file_name{};           // proposed in the name box; empty for none
  std::vector<std::string> types{};  // extensions offered, without the period; empty: all files
  bool must_exist = false;           // a file to open: the caller refuses a name of no file itself
  // A dialog for a file to be written: a name that does not exist yet may be typed, and the dialog
  // itself never asks before an existing file is chosen (the caller asks, in its own words).
  bool save = false;
};

class Screen {
 public:
  virtual ~Screen() = default;

  // A modal message box; returns the answer (kAnswerOk ...). A box with OK and Cancel closed
  // without a button answers Cancel; a box with OK only answers OK.
  virtual int ShowMessage(const MessageBox& box) = 0;
  // A wait window: stays until the user presses a key or clicks.
  virtual void ShowWaitWindow(std::string_view text) = 0;

  // The modeless status window frmStatus: shown with its title and text, painted at once, and left
  // on screen while the caller works; only HideStatus removes it.
  virtual void ShowStatus(std::string_view title, std::string_view text) = 0;
  virtual void HideStatus() = 0;
  virtual bool StatusVisible() const = 0;
  virtual void PlaceStatus(const StatusPlacement& where) = 0;

  // A directory dialog starting at `start` under `prompt`; the chosen directory ending in the
  // separator, or nullopt when the user cancelled.
  virtual std::optional<std::string> GetDirectory(std::string_view start,
                                                  std::string_view prompt) = 0;

  // A modal file dialog; the chosen file's full path as program text, or nullopt when the user
  // cancelled.
  virtual std::optional<std::string> GetFile(const FileDialog& dialog) = 0;

  // The modal fatal error window frmfaterror; true when the user left it by its Quit button, false
  // when by the close box of its title bar.
  virtual bool ShowFatalError(const FatalError& error) = 0;

  // Sizes the main application window.
  virtual void SizeMainWindow(int width, int height) = 0;

  // Empties the message line of the main window's status bar (the end of a run). The program's
  // own progress goes to the status window, so this clears only what the toolkit left there.
  virtual void ClearStatusBar() {}
};

}  // namespace velk::frame
