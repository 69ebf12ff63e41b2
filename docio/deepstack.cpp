#include "docio/deepstack.h"

#include <pthread.h>

#include <exception>
#include <new>

namespace dz {

namespace {

// Stack reserved per level: four times what Xerces' deepest-reaching
// recursion (the serializer) takes, for the work's own frames and for
// instrumented builds; plus a base for the frames above the recursion.
constexpr size_t kBytesPerLevel = 512;
constexpr size_t kBaseBytes = size_t{8} << 20;
// The largest stack ever reserved: about two million levels.
constexpr size_t kMaxStackBytes = size_t{1} << 30;

struct Job {
  const std::function<void()> *work;
  std::exception_ptr error;
};

void *RunJob(void *argument) {
  auto *job = static_cast<Job *>(argument);
  try {
    (*job->work)();
  } catch (...) {
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void RunOnDeepStack(size_t levels, const std::function<void()> &work) {
  if (levels > (kMaxStackBytes - kBaseBytes) / kBytesPerLevel) throw std::bad_alloc();
  const size_t bytes = kBaseBytes + levels * kBytesPerLevel;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) throw std::bad_alloc();
  Job job{&work, nullptr};
  pthread_t thread;
  int made = pthread_attr_setstacksize(&attr, bytes);
  if (made == 0) made = pthread_create(&thread, &attr, RunJob, &job);
  pthread_attr_destroy(&attr);
  if (made != 0) throw std::bad_alloc();
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace dz
