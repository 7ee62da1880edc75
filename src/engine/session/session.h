#pragma once
// The session: every open table in its numbered work area, the current work area, the open
// database containers and the current one, and the settings commands and filters depend on (the
// comparison mode, the default open mode, the default directory). The program owns one session.
//
// The default directory is logical: relative names resolve against it, and the process's working
// directory never changes. Names of files and tables match without regard to case.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/database.h"
#include "engine/dbf/table.h"
#include "engine/expr/expression.h"
#include "engine/fs/fs.h"
#include "engine/session/work_area.h"

namespace velk::engine {

struct OpenOptions {
  // The open mode; the session's default mode when not given.
  std::optional<dbf::OpenMode> mode{};
  // The alias; the registered name or the file name without directory and extension when empty.
  std::string alias{};
  // The work area; 0 takes the lowest free one. A work area in use is closed first.
  int area = 0;
  // Whether the new work area becomes the current one.
  bool select = true;
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // --- settings ---
  // Whole-value comparison of texts (true) or prefix comparison (false, the start-up mode).
  bool exact() const { return exact_; }
  void set_exact(bool on) { exact_ = on; }
  dbf::OpenMode default_mode() const { return default_mode_; }
  void set_default_mode(dbf::OpenMode m) { default_mode_ = m; }
  const fs::Path& default_dir() const { return default_dir_; }
  void set_default_dir(const fs::Path& dir);
  // A file name as the session resolves it: against the default directory, with `default_ext`
  // added when the name has no extension, each component matched without regard to case.
  // Names given as text are Windows-1252, as command texts are (see fs::FromText); the ...File
  // functions take a path the program already holds as a file-system path.
  fs::Path ResolvePath(std::string_view name, std::string_view default_ext = ".dbf") const;
  fs::Path ResolveFile(const fs::Path& file, std::string_view default_ext = ".dbf") const;

  // Program variables, for names in filters and commands that are no field. The resolver writes the
  // variable's value into `out` and returns false when there is no variable of that name.
  using VariableResolver = std::function<bool(std::string_view name, Value& out)>;
  void set_variables(VariableResolver r) { variables_ = std::move(r); }
  bool ReadVariable(std::string_view name, Value& out) const;

  // Polled by long commands; returns true when the user asked to stop.
  using Interrupt = std::function<bool()>;
  void set_interrupt(Interrupt i) { interrupt_ = std::move(i); }
  // Raises Error kInterrupted when the interrupt callback says so.
  void CheckInterrupt() const;
  // Writes the records whose fields were replaced and not yet written (see dbf::Table::Put), so
  // that other openers of the files see them.
  void CommitEdits();

  // How a work area's passes over a whole large table (the fill of nulls, the keys of a tag on a
  // character field) share their records among threads; what they leave is that of one thread.
  // `threads` 0 takes the machine's cores, 1 keeps them on the calling thread; `morsel_rows` (0:
  // the engine's own) is how many records a thread takes at a time, small in tests so that small
  // tables go the threaded way too.
  struct TableSplit {
    int threads = 0;
    uint32_t morsel_rows = 0;
  };
  void set_table_split(TableSplit split) { table_split_ = split; }
  const TableSplit& table_split() const { return table_split_; }

  // --- databases ---
  container::Database& CreateDatabase(std::string_view path);
  container::Database& CreateDatabaseFile(const fs::Path& file);
  // Opens a container (already open: returns it) and makes it current.
  container::Database& OpenDatabase(std::string_view path);
  container::Database& OpenDatabaseFile(const fs::Path& file);
  // The open database of that name, else nullptr.
  container::Database* FindDatabase(std::string_view name);
  // Makes an open database current; an empty name makes none current. Error 1 when none is open
  // under that name.
  void SetDatabase(std::string_view name);
  container::Database* database() { return current_db_; }
  void CloseDatabase(std::string_view name);

  // --- work areas ---
  // Opens a table: a name registered in the current database, else a file (the default directory
  // and ".dbf" applying). Errors: 1 no such file, 3 in use, 1705 access denied, 15 not a table,
  // 24 alias already in use, 13 no alias can be formed from the file name.
  WorkArea& Use(std::string_view name, const OpenOptions& options = {});
  WorkArea& UseFile(const fs::Path& file, const OpenOptions& options = {});
  // Creates a free table (or, with `database`, one registered there under `name`'s base name) and
  // opens it exclusively in a work area of its own under that base name.
  WorkArea& CreateTable(std::string_view name, const std::vector<dbf::FieldSpec>& fields,
                        const std::vector<std::string>& defaults = {},
                        container::Database* database = nullptr);
  WorkArea& CreateTableFile(const fs::Path& file, const std::vector<dbf::FieldSpec>& fields,
                            const std::vector<std::string>& defaults = {},
                            container::Database* database = nullptr);
  void Close(std::string_view alias);
  void CloseArea(int number);
  void CloseAll();
  // Closes every table whose alias (compared in capitals) is not in `keep`.
  void CloseAllExcept(const std::vector<std::string>& keep);
  // Closes the work area that holds this file, if any.
  void CloseFile(const fs::Path& path);

  WorkArea* Find(std::string_view alias);
  WorkArea& Area(std::string_view alias);  // Error 13 when no table is open under it
  WorkArea* AreaNumber(int number);
  // The work area and the field a field handle of this session's expressions names; nullptr when
  // that work area is closed.
  WorkArea* FieldArea(expr::FieldHandle handle, int& field);
  bool IsOpen(std::string_view alias) { return Find(alias) != nullptr; }
  std::vector<std::string> Aliases() const;
  // Selects by alias (Error 13) or number (0: the lowest free work area).
  void Select(std::string_view alias);
  void Select(int number);
  int current_number() const { return current_; }
  // The current work area, nullptr when nothing is open in it.
  WorkArea* current() { return AreaNumber(current_); }
  int LowestFreeArea() const;

  // --- tables built as a unit ---
  // Holds back the table file `target` (a .dbf path) while several commands build it (created,
  // then appended to or filled): until Publish or Abandon every name that resolves to it
  // resolves to the same file name in `staging`, a directory of its own beside it (emptied
  // first), and the open databases keep its registration aside. A process killed part-way
  // leaves nothing under the target's name and nothing registered.
  void HoldBack(const fs::Path& target, const fs::Path& staging);
  // Puts the held-back table in place: the work areas that have it open are closed, its files
  // renamed over the target's (the old ones go), its registration made, and the work areas
  // opened again on the target under the same aliases and modes. False when nothing was built
  // at the staged path (the hold is dropped all the same). Errors of the renames are raised.
  bool Publish(const fs::Path& target);
  // Drops the hold: the staged table is closed and its files and its registration go.
  void Abandon(const fs::Path& target) noexcept;

  // Compiles an expression whose bare names resolve in `area` (the current one when null).
  expr::Expression Compile(std::string_view text, WorkArea* area = nullptr);

 private:
  friend class WorkArea;
  // The context of expressions whose bare names resolve in `home` (the current area when null).
  std::unique_ptr<expr::Context> MakeContext(WorkArea* home);
  WorkArea& OpenResolved(const fs::Path& path, std::optional<container::Registration> reg,
                         const OpenOptions& options);
  WorkArea& Place(std::unique_ptr<dbf::Table> table, std::optional<container::Registration> reg,
                  std::string alias, int area, bool select);

  bool exact_ = false;
  dbf::OpenMode default_mode_ = dbf::OpenMode::kShared;
  fs::Path default_dir_;
  VariableResolver variables_;
  Interrupt interrupt_;
  TableSplit table_split_;
  std::map<int, std::unique_ptr<WorkArea>> areas_;
  int current_ = 1;
  std::vector<std::unique_ptr<container::Database>> databases_;
  container::Database* current_db_ = nullptr;
  std::unique_ptr<expr::Context> current_context_;
  struct Held {
    fs::Path target, staging, staged;
  };
  std::vector<Held> held_;
  // Closes the work areas open on `file`; what is needed to open them again.
  struct Closed {
    std::string alias;
    int number;
    dbf::OpenMode mode;
    bool current;
  };
  std::vector<Closed> CloseAreasOn(const fs::Path& file);
};

}  // namespace velk::engine
