#pragma once
// The registry of what the translation table addresses: logical property paths below the window
// set (`FrmVariables.Caption`, `TbrRetrieval.cmdquitsys.ToolTipText`), the pads of the main menu by
// name and the bars of its popups by popup name and number. The forms register a setter for each
// path they own; the paths are the catalogue's names and never depend on how the widgets nest.
//
// Texts handed to a setter are Windows-1252 with the "\<" access-key marker as the catalogue
// writes it; the setter converts for the screen. Paths, pads and popups are compared without
// regard to case.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velk::frame {

// The error numbers, in the engine's numbering (engine/error.h), for a path that names no object,
// and for an object without the property.
inline constexpr int kUnknownMember = 1925;
inline constexpr int kPropertyNotFound = 1734;

// The forms (and the toolbar) of the window set, as the catalogue names them.
extern const std::vector<std::string_view> kWindowSetForms;

class ObjectPaths {
 public:
  using Setter = std::function<void(std::string_view text)>;

  void Add(std::string_view path, Setter setter);
  void AddPad(std::string_view pad, Setter setter);
  void AddBar(std::string_view popup, int bar, Setter setter);
  // Drops every path that begins with `form` and a point (its form is gone).
  void RemoveForm(std::string_view form);
  void Clear();

  bool Has(std::string_view path) const;
  // Whether any path of the form is registered: a form of the window set not built in this program
  // has none, and rows addressing it are passed over.
  bool HasForm(std::string_view form) const;

  // Raise engine::Error kUnknownMember (no such object, pad or bar) or kPropertyNotFound (the
  // object exists without that property), naming the path.
  void Set(std::string_view path, std::string_view text) const;
  void SetPad(std::string_view pad, std::string_view text) const;
  void SetBar(std::string_view popup, int bar, std::string_view text) const;

  // The last step of a language switch draws every form again from the program's tables and
  // state (grids re-read their rows, captions and lists follow). Each forms Install adds the
  // redraw of its forms; they run in the order added.
  void AddRedraw(std::function<void()> redraw) { redraws_.push_back(std::move(redraw)); }
  void RedrawForms() const {
    for (const auto& redraw : redraws_) redraw();
  }

 private:
  std::map<std::string, Setter, std::less<>> paths_, pads_, bars_;
  std::vector<std::function<void()>> redraws_;
};

}  // namespace velk::frame
