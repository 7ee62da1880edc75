#pragma once
// The toolkit's own texts (the standard buttons of message boxes, the directory and file dialogs)
// in the program's language: the toolkit's French translation is installed while French is in
// force and removed in English. The frame's forms Install makes it part of every redraw of the
// forms, so the language command switches it with the captions.

#include <string_view>

namespace velk::frame::forms {

// Installs the toolkit's translation for `language` ("E" or "F"); a language already in force
// changes nothing. False when the French translation could not be loaded (the texts stay English).
bool UseToolkitLanguage(std::string_view language);

}  // namespace velk::frame::forms
