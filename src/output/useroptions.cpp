#include "output/useroptions.h"

#include <functional>
#include <memory>

#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/error_trap.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "output/install.h"
#include "output/statistics_report.h"
#include "queryfiles/zipquery.h"

namespace velk::output {
namespace {

namespace fs = engine::fs;

// The output options of tblsyscf's one row.
struct Options {
  bool writesas = false, writetxt = false, writelbl = false, writecde = false, printrpt = false,
       lunivariate = false, zipfiles = false, keeptab = false;
};

Options ReadOptions(frame::Program& p) {
  engine::WorkArea& a = p.session.Area("tblsyscf");
  a.GoTop();
  return {.writesas = frame::LogicalOf(a, "writesas"),
          .writetxt = frame::LogicalOf(a, "writetxt"),
          .writelbl = frame::LogicalOf(a, "writelbl"),
          .writecde = frame::LogicalOf(a, "writecde"),
          .printrpt = frame::LogicalOf(a, "printrpt"),
          .lunivariate = frame::LogicalOf(a, "lunivariate"),
          .zipfiles = frame::LogicalOf(a, "zipfiles"),
          .keeptab = frame::LogicalOf(a, "keeptab")};
}

// Runs one writer; a failure is reported and the next output follows. False when it failed.
bool Write(frame::Program& p, const std::function<void()>& writer) {
  return frame::RunReported(p, "useroptions", writer);
}

// The text data file's path: gctxtfile, or the query's path with ".DAT" when it is not set.
std::string TextDataPath(const frame::Program& p, const OutputQuery& q) {
  const std::string& path = p.g.gctxtfile;
  return frame::AllTrim(path).empty() ? q.File(".DAT") : path;
}

// Drops the result from queries when the registration under the query's name is this query's
// own file (a kept result of another directory under the same name stays).
void DropResult(frame::Program& p) {
  engine::Session& s = p.session;
  const frame::Globals& g = p.g;
  engine::container::Database* queries = s.FindDatabase("queries");
  if (queries == nullptr) return;
  s.SetDatabase("queries");
  std::optional<engine::container::Registration> reg = queries->Find(g.gcfnamewithoutpath);
  const fs::Path own = fs::Resolve(frame::ToPath(g.gcquerytbl + ".dbf"));
  if (reg && fs::EqualsNoCase(fs::Resolve(reg->path).lexically_normal().string(),
                              own.lexically_normal().string())) {
    queries->Remove(reg->name, true);
  }
  s.SetDatabase("systemdb");
}

}  // namespace

void useroptions(frame::Program& p, const generation::OutputCall& call) {
  const Options o = ReadOptions(p);
  const OutputQuery q = QueryOnScreen(p);
  bool written = true;
  if (call.lLastyear) {
    if (o.writesas) written &= Write(p, [&] { writetosasfile(p, q); });
    if (o.writetxt) written &= Write(p, [&] { WriteTextData(p, q.result, TextDataPath(p, q)); });
    if (o.writelbl) written &= Write(p, [&] { writelabels(p, q); });
    if (o.writecde) written &= Write(p, [&] { writecodeset(p, q); });
    if (o.printrpt) written &= Write(p, [&] { writedictionary(p, q); });
  }
  // The univariate statistics report of this call's rows.
  if (o.lunivariate) {
    written &= Write(p, [&] {
      univstatmain(p, call.cWeight, call.cQueryresults, call.cCuryear, call.lFirstyear,
                   call.lLastyear);
    });
  }
  if (!call.lLastyear) return;
  if (o.zipfiles) {
    p.screen.PlaceStatus({.auto_center = false, .top = 360, .left = 0});
    written &= Write(p, [&] { queryfiles::zipquery(p, call.cWherefrom); });
  }
  if (p.session.IsOpen(q.result)) p.session.Close(q.result);
  if (!o.keeptab && written) DropResult(p);
}

namespace {

// The outputs a run hands its results to: the browse window of the output's forms (or of a
// headless front) and the dispatcher above.
class Outputs final : public generation::RunOutputs {
 public:
  explicit Outputs(frame::Program& p) : p_(p) {}
  void frmbrowse() override {
    if (p_.services.frmbrowse) p_.services.frmbrowse();
  }
  void useroptions(const generation::OutputCall& call) override { output::useroptions(p_, call); }

 private:
  frame::Program& p_;
};

}  // namespace

std::shared_ptr<generation::RunOutputs> MakeRunOutputs(frame::Program& p) {
  return std::make_shared<Outputs>(p);
}

}  // namespace velk::output
