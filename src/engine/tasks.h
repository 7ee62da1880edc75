#pragma once
// Work split into tasks that run on threads of their own while the calling thread takes their
// outputs in the order of the tasks, so that what it does with them is what one thread doing every
// task in turn would have done.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velk::engine {

// The threads a command may use, of `asked` (0: one a core of the machine): at least one (the
// calling thread alone), at most 16 (beyond that the calling thread, which takes every output in
// turn, cannot keep up).
inline int TaskThreads(int asked) {
  const int n = asked > 0 ? asked : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 1, 16);
}

// Threads kept from one run of tasks to the next: starting a thread costs about what a morsel
// of work does, and a run starts one a core. Run gives `job` to an idle kept thread, or to a new
// one, which calls `done` once it is idle again; false when the system gives none (neither is
// then called). Neither may throw. A child process forked from this one starts with none.
class KeptThreads {
 public:
  static bool Run(std::function<void()> job, std::function<void()> done);
};

// Raised on a thread told to stop: a task before its own failed, or the run was interrupted.
struct Stopped {};

// What every task's output holds besides its own data; an output type derives from it and its
// Clear() calls ClearState(). Outputs lie on cache lines of their own: each is written by its
// task's thread record after record, next to the others.
struct alignas(64) TaskState {
  std::exception_ptr error;
  bool ready = false;
  bool part = false;  // the output so far of a task that goes on: more follow
  // Called by the task: gives the output so far to the calling thread, once that has come to this
  // task, and goes on with the buffers empty (a task that makes much output holds little at a
  // time).
  std::function<void()> hand_over;

  // Everything but hand_over, which the task's thread sets.
  void ClearState() {
    error = nullptr;
    ready = false;
    part = false;
  }
};

// Runs tasks 0..n-1 on `workers` threads of their own while this thread waits for each in order
// and hands it to `take`, calling `poll` meanwhile (it may raise, to stop the run). At most
// `window` tasks run or wait ahead of the one this thread takes next (their outputs are held until
// taken). `run(worker, task, stop_at, output)` does one task on thread `worker`; it stops (Stopped)
// once its task is at or past stop_at. A task may hand its output over part by part
// (output.hand_over): `take` then gets each part in turn. A task's failure stops the tasks after
// it; this thread raises the failure when it comes to that task, after every thread has ended. The
// threads the system will not give are done without; false, with nothing run, when it gives none:
// the caller then does the work on this thread.
template <typename Output, typename Poll, typename Run, typename Take>
bool RunTasksPolling(Poll poll, size_t n, size_t workers, size_t window, Run run, Take take) {
  std::vector<Output> outputs(std::min(n, window));
  std::mutex mu;
  // This thread waits on `done` for the task it takes next; the workers wait on `room` for a
  // place in the window, and on `handed` for this thread to take the rows they handed over.
  // Each is woken only for what it waits for.
  std::condition_variable done, room, handed;
  size_t next = 0, taken = 0;
  std::atomic<size_t> stop_at{SIZE_MAX};
  auto hand_over = [&](size_t task, Output& out) {
    std::unique_lock lock(mu);
    out.ready = true;
    out.part = true;
    done.notify_one();
    handed.wait(lock, [&] { return !out.ready || task >= stop_at.load(); });
    if (out.ready) throw Stopped{};
  };
  auto work = [&](size_t worker) {
    for (;;) {
      size_t task;
      {
        std::unique_lock lock(mu);
        room.wait(lock, [&] {
          return next >= n || next < taken + outputs.size() || stop_at.load() == 0;
        });
        if (next >= n || stop_at.load() == 0) return;
        task = next++;
      }
      Output& out = outputs[task % outputs.size()];
      out.hand_over = [&hand_over, task, &out] { hand_over(task, out); };
      try {
        run(worker, task, stop_at, out);
      } catch (const Stopped&) {
      } catch (...) {
        out.error = std::current_exception();
        size_t at = stop_at.load();
        while (task + 1 < at && !stop_at.compare_exchange_weak(at, task + 1)) {
        }
      }
      {
        std::lock_guard lock(mu);
        out.ready = true;
      }
      done.notify_one();
    }
  };
  // The workers run on kept threads (KeptThreads); every one ends before the outputs and the
  // plans they use go, however this thread leaves.
  size_t started = 0, ended = 0;
  std::condition_variable finished;
  struct Join {
    size_t& started;
    size_t& ended;
    std::atomic<size_t>& stop_at;
    std::mutex& mu;
    std::condition_variable& room;
    std::condition_variable& handed;
    std::condition_variable& finished;
    ~Join() {
      std::unique_lock lock(mu);
      stop_at.store(0);
      room.notify_all();
      handed.notify_all();
      finished.wait(lock, [&] { return ended == started; });
    }
  } join{started, ended, stop_at, mu, room, handed, finished};
  for (size_t w = 0; w < workers; ++w) {
    const bool given = KeptThreads::Run([&, w] { work(w); },
                                        [&] {
                                          std::lock_guard lock(mu);
                                          ++ended;
                                          finished.notify_all();
                                        });
    if (!given) break;
    std::lock_guard lock(mu);
    ++started;
  }
  if (started == 0) return false;
  for (size_t task = 0; task < n;) {
    Output& out = outputs[task % outputs.size()];
    for (;;) {
      std::unique_lock lock(mu);
      if (done.wait_for(lock, std::chrono::milliseconds(20), [&] { return out.ready; })) break;
      lock.unlock();
      poll();
    }
    if (out.error) std::rethrow_exception(out.error);
    take(task, out);
    bool part;
    {
      std::lock_guard lock(mu);
      part = out.part;
      out.Clear();  // the buffers stay for the task that takes this place next
      if (!part) ++taken;
    }
    if (part) {
      handed.notify_all();
      continue;
    }
    room.notify_one();
    ++task;
  }
  return true;
}

}  // namespace velk::engine
