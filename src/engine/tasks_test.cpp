// Runs of tasks share threads kept between them, and a child forked from a process that kept
// threads runs tasks of its own.

#include "engine/tasks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <numeric>
#include <vector>

namespace velk::engine {
namespace {

struct Sum : TaskState {
  long value = 0;
  void Clear() {
    value = 0;
    ClearState();
  }
};

// The sum of 0..n-1 over `workers` threads, each task adding a hundred of them.
long SumOnThreads(size_t workers) {
  constexpr size_t kTasks = 50;
  long total = 0;
  const bool ran =
      RunTasksPolling<Sum>([] {}, kTasks, workers, 2 * workers,
                           [](size_t, size_t task, const std::atomic<size_t>&, Sum& out) {
                             for (size_t i = task * 100; i < (task + 1) * 100; ++i)
                               out.value += static_cast<long>(i);
                           },
                           [&](size_t, Sum& out) { total += out.value; });
  return ran ? total : -1;
}

size_t ThreadsOfThisProcess() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator()));
}

TEST(KeptThreads, RunsOfTasksShareTheirThreadsAndAForkedChildHasItsOwn) {
  const long want = 4999L * 5000L / 2;
  ASSERT_EQ(SumOnThreads(4), want);
  const size_t kept = ThreadsOfThisProcess();
  EXPECT_GT(kept, 1u) << "no thread was kept";
  for (int i = 0; i < 5; ++i) ASSERT_EQ(SumOnThreads(4), want);
  EXPECT_EQ(ThreadsOfThisProcess(), kept) << "a run started threads of its own";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(SumOnThreads(4) == want && SumOnThreads(3) == want ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's tasks did not run";
  EXPECT_EQ(SumOnThreads(4), want);
}

}  // namespace
}  // namespace velk::engine
