// A piece of work run on a thread of its own beside the caller's, or in place when no
// thread can be had (not at all when it is not wanted); join() or the destructor waits
// for it, so no way out of the caller leaves the thread running.
#pragma once

#include <exception>
#include <thread>

struct side_thread {
  std::thread thread;

  template <typename Work>
  side_thread(bool wanted, Work work) {
    if (!wanted) return;
    try {
      thread = std::thread(work);
    } catch (const std::exception&) {
      work();
    }
  }
  ~side_thread() { join(); }
  side_thread(const side_thread&) = delete;
  side_thread& operator=(const side_thread&) = delete;
  void join() {
    if (thread.joinable()) thread.join();
  }
};
