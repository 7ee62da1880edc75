#pragma once
// A change of a query's file set that a crash cannot leave half made. The new files are written
// beside their places under staging names (".~" before the file's name); Commit first writes a
// journal of the renames and removals that make the change (itself written beside and renamed in,
// so it is there whole or not at all), then carries them out and removes the journal. Whoever
// next touches the set (Open, Save, Unzip) calls RecoverSet: a journal left by a crash is carried
// out to its end; staging files without a journal are an unfinished change and are removed, as
// is an archive that Zip was packing beside the query's archive when it was stopped.
//
// Every path of one change lies in the query's directory.

#include <string>
#include <vector>

#include "engine/fs/fs.h"

namespace velk::queryfiles {

class SetChange {
 public:
  // `base`: the query's directory and name without ending (gcquerytbl as a path).
  explicit SetChange(engine::fs::Path base);
  SetChange(const SetChange&) = delete;
  SetChange& operator=(const SetChange&) = delete;
  // Removes whatever is still staged.
  ~SetChange();

  // The staging path that stands for `target` (a file of the query's directory) until Commit;
  // a stale file of that name is removed first. A target that exists and is no file raises
  // engine::Error 1104.
  engine::fs::Path Stage(const engine::fs::Path& target);
  // `target` goes at Commit, when it exists then.
  void Remove(const engine::fs::Path& target);
  // Makes the change. A failure before the journal is in place leaves the set as it was; one
  // after it leaves the journal for RecoverSet. Raises engine::Error.
  void Commit();

 private:
  struct Step {
    std::string temp;  // empty: a removal
    std::string target;
  };
  engine::fs::Path dir_;
  std::string name_;
  std::vector<Step> steps_;
  bool committed_ = false;
};

// The journal of the query `base` (directory and name without ending).
engine::fs::Path JournalOf(const engine::fs::Path& base);

// Finishes or throws away a change of the set `base` that a crash interrupted, as described
// above. True when there was something to finish or remove. Raises engine::Error when a file
// cannot be renamed or removed.
bool RecoverSet(const engine::fs::Path& base);

}  // namespace velk::queryfiles
