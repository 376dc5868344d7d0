// The backend in use: selected once (backend_select.h), or installed by a
// test or tool.
#include "platform/backend.h"

#include <atomic>
#include <mutex>

#include "platform/backend_select.h"

namespace plat {
namespace {

std::mutex g_mutex;                  // guards the owner below
std::unique_ptr<Backend> g_backend;  // owner
std::atomic<Backend*> g_current{nullptr};  // read by every call

// Selects a backend unless one is installed; the caller holds g_mutex.
Backend* SelectLocked() {
  if (!g_backend) {
    g_backend = SelectBackend();
    g_current.store(g_backend.get());
  }
  return g_backend.get();
}

}  // namespace

bool Init(int argc, char** argv) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Backend* backend = SelectLocked();
  if (backend == nullptr) return false;
  backend->RegisterProgram(argc, argv);
  return true;
}

Backend& Current() {
  Backend* backend = g_current.load(std::memory_order_acquire);
  if (backend != nullptr) return *backend;
  std::lock_guard<std::mutex> lock(g_mutex);
  backend = SelectLocked();
  if (backend == nullptr) std::abort();  // a program calls Init first and stops when it fails
  return *backend;
}

std::unique_ptr<Backend> Install(std::unique_ptr<Backend> backend) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::unique_ptr<Backend> previous = std::move(g_backend);
  g_backend = std::move(backend);
  g_current.store(g_backend.get(), std::memory_order_release);
  return previous;
}

}  // namespace plat
