#pragma once
// The threads of a SELECT (select_run.cpp): its tasks' outputs, run by engine/tasks.h.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/command/key_index.h"
#include "engine/session/session.h"
#include "engine/tasks.h"
#include "engine/value/value.h"

namespace velk::engine::command {

// What one task leaves for the calling thread: the rows of a morsel of the driving table, encoded
// as result records, with their hidden sort keys; or, for a morsel of a joined table being built,
// its stored rows, their hash table and chains, numbered from 0.
struct TaskOutput : TaskState {
  std::vector<char> rows;
  std::vector<Value> hidden;
  uint32_t count = 0;
  KeyIndex index;
  std::vector<uint32_t> next;
  Chain all;
  bool not_own = false;  // a build met a key it cannot take as bytes

  // Everything but hand_over, which the task's thread sets.
  void Clear() {
    rows.clear();
    hidden.clear();
    count = 0;
    index.Clear();
    next.clear();
    all = {};
    not_own = false;
    ClearState();
  }
};

// RunTasks (engine/tasks.h) of TaskOutputs, polling the session's interrupt.
template <typename Run, typename Take>
bool RunTasks(const Session& session, size_t n, size_t workers, size_t window, Run run, Take take) {
  return RunTasksPolling<TaskOutput>([&] { session.CheckInterrupt(); }, n, workers, window,
                                     std::move(run), std::move(take));
}

}  // namespace velk::engine::command
