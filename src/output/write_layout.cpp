// The record layout file (.LAY): where each column of the text data file lies, as the column
// pointers of the package's INPUT statement.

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
using frame::PadTo;

void writetosasfile(frame::Program& p, const OutputQuery& q) {
  frame::dispmess(p, "I00042", {}, true);
  LineFile out(p, "X1ALAY", 130);
  const Catalogue catalogue = ReadCatalogue(p);
  const std::string file = q.File(".LAY");
  DeleteOldFile(file);

  WriteCommentBox(out, "/* Layout for File/Le format du Fichier:" + std::string(30, ' ') + "*/",
                  q.File(".DAT"), OutputDate(p));
  out.Blank();
  out.Blank();

  // The text data file writes every column at its width in the result table, so the positions
  // and informat widths come from there, not from the catalogue lengths.
  int start = 1;
  WalkColumns(
      p, catalogue, q.result, false,
      [&](const ResultColumn& col, const ColumnVariable& found) {
        const Variable& v = *found.variable;
        std::string description = frame::RTrim(InLanguage(q.language, v.long_e, v.long_f));
        if (v.type_e == "Date" || v.type_e == "Decimal") {
          description += " (" + frame::RTrim(InLanguage(q.language, v.format_e, v.format_f)) + ")";
        }
        out.Add("@ " + PadTo(std::to_string(start), 5) + " " + col.name + std::string(5, ' ') +
                PadTo(Informat(v.type_e, col.width, col.decimals), 11) + " /* " +
                CommentText(description) + " */");
        start += col.width;
      },
      [&](const ResultColumn& col, const ColumnVariable&) { FailedColumn(p, out, col); });
  out.Export(file);
}

}  // namespace velk::output
