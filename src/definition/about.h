#pragma once
// The About box frmAbout: who made the program, which version it is and where to address
// inquiries. Its texts, the shipper's values beside the fixed captions (version, release date,
// rights holder, contact block), are rows of the translation table: the box takes them in the
// language in force when it is made, and every language switch sets them again. The box reads no
// other table and changes no state; Show and OK only show and hide it, any number of times.
//
// About holds what the form draws; the form hands OK to frmAbout_cmdOK_Click. Without a view
// (logic tests) the state is all there is.
//
// REQUIRES the window set loaded (tbltrans open) when About is made.

#include <map>
#include <string>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::definition {

// The box's labels, in the order the box shows them.
inline constexpr std::string_view kAboutLabels[] = {
    "lblVersion1",   "lblVersion2",  "lblDaterelease1", "lblDaterelease2", "lblCopyright1",
    "lblCopyright2", "lblInquiries", "lblContact1",     "lblContact2",     "lblPhone1",
    "lblPhone2",     "lblTollfree1", "lblTollfree2",    "lblFax1",         "lblFax2",
    "lblInternet1",  "lblInternet2",
};

class AboutView {
 public:
  virtual ~AboutView() = default;
  virtual void Redraw() = 0;
};

struct About {
  // The design captions, then the catalogue's rows of frmAbout in the language in force.
  explicit About(frame::Program& program);
  About(const About&) = delete;
  About& operator=(const About&) = delete;

  frame::Program& p;
  bool visible = false;
  // Texts by logical path in lower case ("frmabout.lblversion2.caption").
  std::map<std::string, std::string> properties;
  AboutView* view = nullptr;
};

// Registers the box's texts with the program's registry of translated paths.
void InstallAbout(About& a);
// A text of the box by its path ("frmAbout.lblVersion2.Caption", any case); empty when the box
// has no such text.
std::string AboutProperty(const About& a, std::string_view path);

// The Help menu's About entry: the box is shown (again).
void frmAbout_Show(About& a);
// OK: the box is hidden and kept for the next showing.
void frmAbout_cmdOK_Click(About& a);

}  // namespace velk::definition
