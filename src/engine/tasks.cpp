#include "engine/tasks.h"

#include <pthread.h>

#include <deque>

namespace velk::engine {
namespace {

// The kept threads: each waits for a job, runs it, and waits again, until a fork lets them go.
struct Pool {
  struct Job {
    std::function<void()> run, done;
  };
  std::mutex mu;
  std::condition_variable wake;
  std::deque<Job> jobs;
  std::vector<std::thread> threads;
  // Threads waiting for a job, or made for one and not yet at it: a thread counts as idle from
  // its start, so that a run does not start another while it starts up.
  size_t idle = 0;
  bool leaving = false;  // the waiting threads end

  void Loop() {
    std::unique_lock lock(mu);
    for (;;) {
      wake.wait(lock, [&] { return !jobs.empty() || leaving; });
      --idle;
      if (jobs.empty()) return;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      job.run();
      // Idle again before the job's owner hears it is done: the owner's next jobs find this
      // thread rather than start another.
      lock.lock();
      ++idle;
      lock.unlock();
      job.done();
      job = {};  // what it holds goes before the thread waits again
      lock.lock();
    }
  }
};

Pool* pool = nullptr;

// A fork copies none of the threads. Before it, the kept threads end when all of them are idle
// (the child then starts with none, and nothing in it is left half-changed by them); when some
// are at work, the child starts with a pool of its own.
void BeforeFork() {
  std::vector<std::thread> ending;
  {
    std::lock_guard lock(pool->mu);
    if (pool->idle != pool->threads.size() || !pool->jobs.empty()) return;
    pool->leaving = true;
    ending.swap(pool->threads);
  }
  pool->wake.notify_all();
  for (std::thread& t : ending) t.join();
  std::lock_guard lock(pool->mu);
  pool->leaving = false;
}

void AfterForkInChild() {
  if (!pool->threads.empty()) pool = new Pool;  // the copy's threads are gone; it stays unused
}

Pool& ThePool() {
  static const bool once = [] {
    pool = new Pool;  // never ends: a process ends with its threads waiting
    pthread_atfork(BeforeFork, nullptr, AfterForkInChild);
    return true;
  }();
  (void)once;
  return *pool;
}

}  // namespace

bool KeptThreads::Run(std::function<void()> job, std::function<void()> done) {
  Pool& p = ThePool();
  std::unique_lock lock(p.mu);
  p.jobs.push_back({std::move(job), std::move(done)});
  if (p.idle >= p.jobs.size()) {
    lock.unlock();
    p.wake.notify_one();
    return true;
  }
  try {
    Pool* const owner = &p;
    p.threads.emplace_back([owner] { owner->Loop(); });
    ++p.idle;
  } catch (const std::system_error&) {
    // No thread to be had: the job is not run (every idle thread has a job before it).
    p.jobs.pop_back();
    return false;
  }
  return true;
}

}  // namespace velk::engine
