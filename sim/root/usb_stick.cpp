// The simulated USB stick: plug, pull, mount and unmount.
#include "sim/root/usb_stick.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/root/file_util.h"
#include "sim/board/board_state.h"

namespace sim {
namespace {

// Fixed-size record kept whole in the board state under kUsbStickState. folder holds the resolved
// host path, zero-terminated by the snprintf in PlugUsbStick.
struct UsbStickState {
  uint8_t plugged = 0;
  uint8_t mounted = 0;
  char folder[PATH_MAX] = {};
};

// Names in a folder other than "." and "..". A folder that cannot be opened gives an empty list,
// so a copy from it succeeds with nothing copied.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return names;
  while (dirent* entry = ::readdir(handle)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.push_back(entry->d_name);
    }
  }
  ::closedir(handle);
  return names;
}

enum class Kind { kOther, kFile, kDirectory };

// Symbolic links count as "other": a stick's link must not lead the device
// to host files.
Kind KindOf(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link is reported as what it is. A failed lstat also gives
  // kOther, and that entry is skipped.
  if (::lstat(path.c_str(), &st) != 0) return Kind::kOther;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  return S_ISDIR(st.st_mode) ? Kind::kDirectory : Kind::kOther;
}

// Copies the plain files and folders of `from` into `to`.
bool CopyPlain(const std::string& from, const std::string& to) {
  if (!MakeDirs(to)) return false;
  bool ok = true;
  for (const std::string& name : Entries(from)) {
    const std::string source = from + "/" + name;
    const std::string target = to + "/" + name;
    switch (KindOf(source)) {
      case Kind::kDirectory:
        // The call comes before && ok, so each entry is still tried after an earlier failure. The
        // result reports whether all of them succeeded.
        ok = CopyPlain(source, target) && ok;
        break;
      case Kind::kFile:
        ok = CopyFileTo(source, target, true) && ok;
        break;
      default:
        break;
    }
  }
  return ok;
}

// A file that cannot be read counts as different, so WriteBack copies it.
bool SameContent(const std::string& a, const std::string& b) {
  std::string left;
  std::string right;
  return ReadWholeFile(a, &left) && ReadWholeFile(b, &right) && left == right;
}

// Copies the files of `from` that are new or differ into `to`.
bool WriteBack(const std::string& from, const std::string& to) {
  if (!MakeDirs(to)) return false;
  bool ok = true;
  for (const std::string& name : Entries(from)) {
    const std::string source = from + "/" + name;
    const std::string target = to + "/" + name;
    const Kind kind = KindOf(source);
    if (kind == Kind::kDirectory) {
      ok = WriteBack(source, target) && ok;
    } else if (kind == Kind::kFile) {
      // Only plain files of the stick are replaced, never through a link.
      struct stat st;
      // A missing target is created. An existing regular file is replaced only when its content
      // differs. A link, folder or other entry at the target is left alone.
      const bool missing = ::lstat(target.c_str(), &st) != 0;
      if (missing || (S_ISREG(st.st_mode) && !SameContent(source, target))) {
        ok = CopyFileTo(source, target, true) && ok;
      }
    }
  }
  return ok;
}

// Removes every entry but keeps the folder itself.
bool EmptyDirectory(const std::string& dir) {
  bool ok = true;
  for (const std::string& name : Entries(dir)) ok = RemoveTree(dir + "/" + name) && ok;
  return ok;
}

int Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return -1;
}

int Unmount(const Board& board, UsbStickState& state, std::string* error) {
  const std::string mount_point = board.HostPath(kUsbMountPoint);
  // Writes back before emptying. If the write-back fails, the mount point keeps its files and the
  // stick stays marked as mounted, so nothing is lost. The caller holds the state lock.
  if (!WriteBack(mount_point, state.folder)) return Fail(error, "cannot write back to the stick");
  if (!EmptyDirectory(mount_point)) return Fail(error, "cannot empty " + std::string(kUsbMountPoint));
  state.mounted = 0;
  return 0;
}

}  // namespace

UsbStickInfo GetUsbStick(const Board& board) {
  UsbStickState state = ReadState<UsbStickState>(board, kUsbStickState);
  UsbStickInfo info;
  info.plugged = state.plugged != 0;
  info.mounted = state.mounted != 0;
  // Terminates the local copy, so a record without a zero still gives a bounded string.
  state.folder[sizeof state.folder - 1] = '\0';
  info.folder = state.folder;
  return info;
}

int PlugUsbStick(const Board& board, const std::string& folder, std::string* error) {
  char resolved[PATH_MAX];
  // realpath makes the stored folder absolute and free of links. It is checked before the state
  // lock is taken.
  if (::realpath(folder.c_str(), resolved) == nullptr || !IsDirectory(resolved)) {
    return Fail(error, folder + " is not a folder");
  }
  LockedState<UsbStickState> state(board, kUsbStickState);
  if (!state.ok()) return Fail(error, "cannot open the board state");
  // A second stick is refused while one is plugged.
  if (state->plugged != 0) return Fail(error, "a stick is plugged already");
  if (!MakeDirs(board.HostPath(kUsbBusEntry)) ||
      !WriteWholeFile(board.HostPath(kUsbStickNode), "simulated USB stick\n")) {
    return Fail(error, "cannot create the stick's device node");
  }
  std::snprintf(state->folder, sizeof state->folder, "%s", resolved);
  state->plugged = 1;
  state->mounted = 0;
  board.Event(std::string("USB stick plugged: ") + resolved);
  return 0;
}

int PullUsbStick(const Board& board, std::string* error) {
  LockedState<UsbStickState> state(board, kUsbStickState);
  if (!state.ok()) return Fail(error, "cannot open the board state");
  if (state->plugged == 0) return Fail(error, "no stick plugged");
  // If unmounting fails, the pull stops and the stick stays plugged.
  if (state->mounted != 0 && Unmount(board, *state, error) != 0) return -1;
  RemoveTree(board.HostPath(kUsbStickNode));
  state->plugged = 0;
  board.Event(std::string("USB stick pulled: ") + state->folder);
  // Cleared only after the event has used the folder name.
  std::memset(state->folder, 0, sizeof state->folder);
  return 0;
}

int MountUsbStick(const Board& board, std::string* error) {
  LockedState<UsbStickState> state(board, kUsbStickState);
  if (!state.ok()) return Fail(error, "cannot open the board state");
  // The stick counts as absent once its node is gone, even while it is still marked as plugged.
  if (state->plugged == 0 || !Exists(board.HostPath(kUsbStickNode))) {
    return Fail(error, "no medium found on /dev/sda1");
  }
  if (state->mounted != 0) return Fail(error, "/dev/sda1 is already mounted");
  const std::string mount_point = board.HostPath(kUsbMountPoint);
  // Emptied first, so files left in /mnt do not mix with the stick's files.
  if (!MakeDirs(mount_point) || !EmptyDirectory(mount_point)) {
    return Fail(error, "cannot prepare " + std::string(kUsbMountPoint));
  }
  // On a failed copy the stick stays unmounted, but /mnt may keep the part that was copied.
  if (!CopyPlain(state->folder, mount_point)) return Fail(error, "cannot read the stick");
  state->mounted = 1;
  return 0;
}

int UnmountUsbStick(const Board& board, std::string* error) {
  LockedState<UsbStickState> state(board, kUsbStickState);
  if (!state.ok()) return Fail(error, "cannot open the board state");
  if (state->mounted == 0) return Fail(error, "not mounted");
  return Unmount(board, *state, error);
}

}  // namespace sim
