// The device root of a fuzz target.
#include "fuzz/fuzz_root.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "install/install_data.h"
#include "platform/backend.h"
#include "sim/root/file_util.h"
#include "sim/root/root_init.h"
#include "sim/root/sim_backend.h"

namespace fuzz {
namespace {

// Files that grow with every call of a parser that logs or runs commands.
constexpr const char* kGrowingFiles[] = {"/var/log/orb.log", "/board/journal.log", "/board/events.log"};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz root: %s\n", what.c_str());
  std::abort();
}

void RemoveRoot() { sim::RemoveTree(Root()); }

std::string MakeRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/orbfuzz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) Fail("cannot create " + pattern);
  std::string root = name.data();
  if (sim::InitRoot(root) != 0 || install::InstallDeviceData(root) != 0) Fail("cannot lay out " + root);
  ::setenv("ORB_ROOT", root.c_str(), 1);
  plat::Install(sim::MakeSimBackend(root));
  // The log lines of the parsers would only slow the fuzzer down.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) Fail("cannot silence standard output");
  return root;
}

}  // namespace

const std::string& Root() {
  // Never destroyed: the removal at exit still needs it.
  static const std::string* const root = [] {
    const std::string* made = new std::string(MakeRoot());
    std::atexit(RemoveRoot);
    return made;
  }();
  return *root;
}

std::string HostPath(const std::string& device_path) { return Root() + device_path; }

void WriteDeviceFile(const std::string& device_path, const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  if (!sim::WriteWholeFile(HostPath(device_path), content)) Fail("cannot write " + device_path);
}

void TrimDeviceLogs() {
  for (const char* path : kGrowingFiles) (void)::truncate(HostPath(path).c_str(), 0);
}

}  // namespace fuzz
