#pragma once
// A database container: a registry of tables by name, with each table's file path, the long names
// of its columns (over the 10 characters a table header holds) and the columns' default
// expressions. The container is itself a dBase table (docs/formats/container.md), so generic tools
// can inspect it. A table registered here records the container's path in its header's backlink, so
// that opening the table by its file path finds the registration again.
//
// The registrations are read at open and kept in memory; every change is written to the container
// file at once. One program directory runs one copy of the program, so the container is not shared
// for writing between processes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/table.h"
#include "engine/fs/fs.h"

namespace velk::engine::container {

struct Column {
  std::string long_name;     // the name programs use; may be longer than 10 characters
  std::string short_name;    // the name in the table file's header
  std::string default_expr;  // expression text, empty for none
};

struct Registration {
  std::string name{};  // registered name, as given
  fs::Path path{};     // absolute path of the table file
  std::vector<Column> columns{};

  // Index of a column by long or short name, without regard to case; -1 when there is none.
  int ColumnIndex(std::string_view name) const;
};

class Database {
 public:
  // Creates an empty container over any file of that name.
  static std::unique_ptr<Database> Create(const fs::Path& path);
  // Opens a container. The default extension `.dbc` is added when the name has none.
  static std::unique_ptr<Database> Open(const fs::Path& path);

  // The container's name: its file name without directory and extension.
  const std::string& name() const { return name_; }
  const fs::Path& path() const { return path_; }

  // Names are matched as whole values, without regard to case.
  bool IsRegistered(std::string_view name) const;
  std::optional<Registration> Find(std::string_view name) const;
  std::optional<Registration> FindByPath(const fs::Path& table_path) const;
  std::vector<Registration> List() const;

  // Registers a table, replacing any registration of the same name. The path is kept relative to
  // the container's directory when the table lies below it, so a program directory can move.
  void Add(const Registration& r);
  // Removes a registration; with `delete_file`, also the table file and its memo and index files.
  // Returns false when no table of that name is registered.
  bool Remove(std::string_view name, bool delete_file);

  // Writes the text report of the registered tables: heading lines, then one line per table with
  // its name, blanks, and its full path. Lines end in CR LF.
  void WriteListing(const fs::Path& text_file) const;

  // 10-character names for a table header from long names: the first ten characters where they are
  // unique (without regard to case), else a shortened name ending in a counter.
  static std::vector<std::string> ShortNames(const std::vector<std::string>& long_names);

  // Creates a table registered here: its header carries short names and the backlink to this
  // container. `specs` carry the long names; the table is left open exclusively.
  std::unique_ptr<dbf::Table> CreateTable(std::string_view name, const fs::Path& table_path,
                                          std::vector<dbf::FieldSpec> specs,
                                          const std::vector<std::string>& defaults);

  // CreateTable in two steps, for a table written under another name in the same directory and
  // renamed to `table_path` when complete: Prepare gives the header's fields (short names) and
  // options (the backlink, which holds for any file of that directory) and the registration to
  // Add once the table is in place. Nothing is created or registered.
  struct Prepared {
    std::vector<dbf::FieldSpec> specs;
    dbf::CreateOptions options;
    Registration registration;
  };
  Prepared Prepare(std::string_view name, const fs::Path& table_path,
                   std::vector<dbf::FieldSpec> specs,
                   const std::vector<std::string>& defaults) const;

  // A table built as a unit (Session::HoldBack) is written at `staged` and moved to `target`, in
  // another directory, once complete. While it is held back its registration is kept aside: Add
  // keeps it without writing it, FindByPath finds it, Find and List do not, and Prepare makes the
  // backlink for `target`'s directory. Release registers it at `target` (false when the table was
  // never registered); Drop forgets it.
  void HoldBack(const fs::Path& staged, const fs::Path& target);
  bool Release(const fs::Path& staged);
  void Drop(const fs::Path& staged);

 private:
  Database() = default;
  void Load();
  std::string StoredPath(const fs::Path& p) const;
  fs::Path AbsolutePath(std::string_view stored) const;

  struct Held {
    fs::Path staged, target;
    std::optional<Registration> reg;
  };
  // The index in held_ of the hold on the table file at `path`, or held_.size() for none.
  size_t HeldAt(const fs::Path& path) const;

  fs::Path path_;
  std::string name_;
  std::unique_ptr<dbf::Table> table_;
  std::vector<Held> held_;
  struct Entry {
    Registration reg;
    std::vector<uint32_t> records;  // container rows of this registration
  };
  std::vector<Entry> entries_;
};

// The registration of a table opened by its file path, found through the backlink in its header;
// nullopt for a free table or when the container or the registration is gone.
std::optional<Registration> RegistrationOf(const dbf::Table& table);

}  // namespace velk::engine::container
