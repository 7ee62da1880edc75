#include "frame/line_writers.h"

#include "engine/session/session.h"
#include "frame/guards.h"
#include "frame/program.h"
#include "frame/text.h"

namespace velk::frame {
namespace {

constexpr size_t kWidth = static_cast<size_t>(kCommandStringWidth);

void AppendLine(engine::WorkArea& t, std::string_view line) {
  t.AppendBlank();
  t.Replace("cText", engine::Value::Text(line));
}

// The ".." rule: where the fragment will be cut (1-based positions first, first + 254, ...), a cut
// must not leave ".." at the start of a string. A blank inserted after the nearest blank or comma
// before the cut moves the full stops one place on; the test then starts again from the first cut.
void KeepFullStopsOffStringStarts(std::string& frag, size_t room) {
  if (frag.size() <= room) return;
  // Every insertion moves a blank closer to a cut, so this ends; the cap only guards against a
  // pathological ping-pong between two cuts sharing one blank.
  size_t budget = frag.size() + 2 * kWidth;
  bool again = true;
  while (again && budget > 0) {
    again = false;
    for (size_t pos = room == 0 ? 1 : room + 1; pos + 1 <= frag.size(); pos += kWidth) {
      if (frag.compare(pos - 1, 2, "..") != 0) continue;
      if (pos < 2) continue;  // nothing of the fragment stands before the cut
      size_t k = frag.find_last_of(" ,", pos - 2);
      if (k == std::string::npos) continue;
      frag.insert(k + 1, 1, ' ');
      --budget;
      again = true;
      break;
    }
  }
}

}  // namespace

void WRITELINE(Program& p, std::string& fragment, std::string_view listing, int& nlno) {
  RECORDWORKAREA(p, "nWritelineworkarea");
  struct Restore {
    Program& p;
    ~Restore() { RESTOREWORKAREA(p, "nWritelineworkarea", "WRITELINE"); }
  } restore{p};

  engine::WorkArea& out = p.session.Area(listing);
  auto current = [&]() -> std::string& { return p.g.gl[static_cast<size_t>(nlno - 1)]; };
  // Writes the current string and moves to the next; false on overflow.
  auto complete = [&]() {
    AppendLine(out, current());
    ++nlno;
    return nlno <= p.g.gnMaxgl;
  };

  if (current() == " ") current().clear();
  size_t room = kWidth - std::min(current().size(), kWidth);
  KeepFullStopsOffStringStarts(fragment, room);

  if (room == 0) {
    if (!complete()) return;
    room = kWidth;
  }
  if (fragment.size() <= room) {
    current() += fragment;
    return;
  }
  current() += fragment.substr(0, room);
  if (!complete()) return;
  size_t at = room;
  while (fragment.size() - at > kWidth) {
    current() = fragment.substr(at, kWidth);
    if (!complete()) return;
    at += kWidth;
  }
  current() = fragment.substr(at);
}

void WRITELINE2(Program& p, std::string_view text, std::string_view table, int width) {
  RECORDWORKAREA(p, "nWriteline2workarea");
  struct Restore {
    Program& p;
    ~Restore() { RESTOREWORKAREA(p, "nWriteline2workarea", "WRITELINE2"); }
  } restore{p};

  engine::WorkArea& out = p.session.Area(table);
  const size_t w = static_cast<size_t>(width < 1 ? 1 : width);
  std::string_view rest = text;
  while (rest.size() > w) {
    size_t k = rest.substr(0, w).find_last_of(" ,");
    size_t take = k == std::string_view::npos ? w : k + 1;
    AppendLine(out, rest.substr(0, take));
    rest.remove_prefix(take);
  }
  if (!rest.empty()) AppendLine(out, rest);
}

std::string TRIMFILENAME(std::string_view path) {
  std::string s = RTrim(path);
  if (s.empty()) return s;
  size_t cut = s.find_last_of("/\\");
  std::string name = cut == std::string::npos ? s : s.substr(cut + 1);
  // Only a period of the file's own name marks an extension: a directory such as /home/j.doe
  // must not cut a bare name.
  if (name.find('.') != std::string::npos) name.resize(name.size() >= 4 ? name.size() - 4 : 0);
  return name;
}

}  // namespace velk::frame
