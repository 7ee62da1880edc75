// The variable labels file (.LAB): one LABEL statement giving every result column its long name.

#include "frame/line_file.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "output/output_date.h"
#include "output/result_columns.h"
#include "output/sas_syntax.h"
#include "output/writers.h"

namespace velk::output {

using frame::DeleteOldFile;
using frame::LineFile;

void writelabels(frame::Program& p, const OutputQuery& q) {
  frame::dispmess(p, "I00043", {}, true);
  LineFile out(p, "X1ALABEL", 96);
  const std::string file = q.File(".LAB");
  DeleteOldFile(file);
  const Catalogue catalogue = ReadCatalogue(p);

  WriteCommentBox(out, "/* Labels/Les \xE9tiquettes:" + std::string(45, ' ') + "*/", file,
                  OutputDate(p));
  out.Blank();

  const size_t width = static_cast<size_t>(out.width());
  bool first = true;
  WalkColumns(
      p, catalogue, q.result, false,
      [&](const ResultColumn& col, const ColumnVariable& found) {
        const Variable& v = *found.variable;
        const std::string head = (first ? "LABEL " : std::string(6, ' ')) + col.name + " =";
        const std::string label = frame::RTrim(InLanguage(q.language, v.long_e, v.long_f));
        first = false;
        // A quoted label never spans lines: a line break inside the quotes would become part of
        // the label. A statement too long for one line breaks before the opening quote.
        const std::string whole = head + " " + Quoted(label);
        if (whole.size() <= width) {
          out.Add(whole);
        } else {
          out.Add(head);
          out.Add(std::string(6, ' ') + Quoted(label, width - 6));
        }
      },
      [&](const ResultColumn& col, const ColumnVariable&) { FailedColumn(p, out, col); });
  out.Add(";");
  out.Export(file);
}

}  // namespace velk::output
