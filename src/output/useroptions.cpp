#include "output/useroptions.h"

#include <array>
#include <functional>
#include <memory>

#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/error_trap.h"
#include "frame/output_options.h"
#include "frame/own_result.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "output/install.h"
#include "output/statistics_report.h"
#include "queryfiles/zipquery.h"

namespace velk::output {
namespace {

namespace fs = engine::fs;

// The output options of tblsyscf's one row.
using frame::OutputOptionId;

// Which output options are on, as the settings record holds them.
class Options {
 public:
  explicit Options(frame::Program& p) {
    engine::WorkArea& a = p.session.Area("tblsyscf");
    a.GoTop();
    for (const frame::OutputOption& o : frame::kOutputOptions) {
      on_[static_cast<size_t>(o.id)] = frame::LogicalOf(a, o.field);
    }
  }
  bool operator[](OutputOptionId id) const { return on_[static_cast<size_t>(id)]; }

 private:
  std::array<bool, frame::kOutputOptionCount> on_{};
};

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
  if (std::optional<engine::container::Registration> reg = frame::OwnRegistration(
          *queries, g.gcfnamewithoutpath, frame::OwnResultFiles(g.gcquerytbl))) {
    queries->Remove(reg->name, true);
  }
  s.SetDatabase("systemdb");
}

}  // namespace

void useroptions(frame::Program& p, const generation::OutputCall& call) {
  const Options o(p);
  const OutputQuery q = QueryOnScreen(p);
  bool written = true;
  if (call.lLastyear) {
    if (o[OutputOptionId::kSasProgram]) written &= Write(p, [&] { writetosasfile(p, q); });
    if (o[OutputOptionId::kTextData])
      written &= Write(p, [&] { WriteTextData(p, q.result, TextDataPath(p, q)); });
    if (o[OutputOptionId::kLabels]) written &= Write(p, [&] { writelabels(p, q); });
    if (o[OutputOptionId::kCodes]) written &= Write(p, [&] { writecodeset(p, q); });
    if (o[OutputOptionId::kDictionary]) written &= Write(p, [&] { writedictionary(p, q); });
  }
  // The univariate statistics report of this call's rows.
  if (o[OutputOptionId::kUnivariate]) {
    written &= Write(p, [&] {
      univstatmain(p, call.cWeight, call.cQueryresults, call.cCuryear, call.lFirstyear,
                   call.lLastyear);
    });
  }
  if (!call.lLastyear) return;
  if (o[OutputOptionId::kZip]) {
    p.screen.PlaceStatus({.auto_center = false, .top = 360, .left = 0});
    written &= Write(p, [&] { queryfiles::zipquery(p, call.cWherefrom); });
  }
  if (p.session.IsOpen(q.result)) p.session.Close(q.result);
  if (!o[OutputOptionId::kKeepTable] && written) DropResult(p);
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
