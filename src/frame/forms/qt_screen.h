#pragma once
// The Screen service on Qt Widgets: message boxes, wait windows, the status window frmStatus, the
// directory and file dialogs and the fatal error window, modal over the main window and centred on
// it; while the main window is not shown yet (start-up), centred on the screen.

#include <QPointer>
#include <QWidget>

#include "frame/forms/frm_status.h"
#include "frame/screen.h"

namespace velk::frame::forms {

class QtScreen : public Screen {
 public:
  // `main_window` must outlive this object.
  explicit QtScreen(QWidget* main_window);

  int ShowMessage(const MessageBox& box) override;
  void ShowWaitWindow(std::string_view text) override;
  void ShowStatus(std::string_view title, std::string_view text) override;
  void HideStatus() override;
  bool StatusVisible() const override;
  void PlaceStatus(const StatusPlacement& where) override { placement_ = where; }
  std::optional<std::string> GetDirectory(std::string_view start, std::string_view prompt) override;
  std::optional<std::string> GetFile(const FileDialog& dialog) override;
  bool ShowFatalError(const FatalError& error) override;
  void SizeMainWindow(int width, int height) override;
  void ClearStatusBar() override;

  FrmStatus* status() { return status_; }

 private:
  // The parent of a box or dialog: the main window while it is shown, else none (the toolkit then
  // centres it on the screen instead of over a window that is not there).
  QWidget* Owner() const { return main_ != nullptr && main_->isVisible() ? main_ : nullptr; }
  QWidget* main_;
  FrmStatus* status_;  // owned by the main window
  StatusPlacement placement_{};
};

}  // namespace velk::frame::forms
