// Choice of the backend: the simulated board wherever ORB_ROOT names a device
// root, the board's kernel on the target, and nothing on a machine that has
// neither (a development host must never act on its own hardware by mistake).
#include "platform/backend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>

#include "sim/root/sim_backend.h"

namespace plat {
namespace {

// The main module of the board: present on the target only.
constexpr const char* kBoardMarker = "/lib/modules/orb7710mod.ko";

std::mutex g_mutex;                  // guards the owner below
std::unique_ptr<Backend> g_backend;  // owner
std::atomic<Backend*> g_current{nullptr};  // read by every call

std::unique_ptr<Backend> Select() {
  const char* root = std::getenv("ORB_ROOT");
  if (root != nullptr && root[0] != '\0') return sim::MakeSimBackend(root);
  if (::access(kBoardMarker, F_OK) == 0) return MakeLinuxBackend();
  std::fprintf(stderr,
               "No board found and ORB_ROOT is not set.\n"
               "Lay out a simulated device with 'orbsim init DIR' and set ORB_ROOT=DIR.\n");
  return nullptr;
}

// Selects a backend unless one is installed; the caller holds g_mutex.
Backend* SelectLocked() {
  if (!g_backend) {
    g_backend = Select();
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
