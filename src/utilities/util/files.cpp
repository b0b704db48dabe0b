/*
 * Writes and deletes files on behalf of Python callers, setting owner and mode and turning
 * failures into log lines. write_to_file resolves the owner, prepares the directory, narrows the
 * mode of an existing file, writes, and then sets the final owner and mode. write_data is the bare
 * writing step and lets its errors through. Keys take the same path, the private one with a
 * tighter mode.
 */
#include "utilities/util/files.hpp"

#include "interop/platform.hpp"

namespace tarvo::util {
namespace {

constexpr int kDirectoryMode = 0755;
constexpr int kPrivateKeyMode = 0600;
// Keeps the permission, set-id and sticky bits of st_mode and drops the file type.
constexpr int kModeBits = 07777;
constexpr int kReadByGroupAndOthers = 0044;

struct Owner {
  Value uid;
  Value gid;
};

Owner find_owner(const Value& user, const Value& group) {
  return {.uid = py::global("pwd.getpwnam")(user).attr("pw_uid"),
          .gid = py::global("grp.getgrnam")(group).attr("gr_gid")};
}

// The mode is set last because a change of owner can clear the set-id bits.
void hand_over(const Value& path, const Owner& owner, const Value& mode) {
  py::global("os.chown")(path, owner.uid, owner.gid);
  os::chmod(path, mode);
}

// makedirs may create several levels, but only the innermost directory gets the owner and mode. An
// existing directory is left as it is.
void ensure_directory_of(const Value& path, const Owner& owner) {
  const Value directory = py::global("os.path.dirname")(path);
  if (os::exists(directory)) return;
  py::global("os.makedirs")(directory);
  hand_over(directory, owner, kDirectoryMode);
}

/// Takes from an existing file the readers that `permissions` does not grant.
void shut_out_readers(const Value& path, const Value& permissions) {
  if (!py::global("os.path.isfile")(path)) return;
  const Value mode = py::global("os.stat")(path).attr("st_mode") & kModeBits;
  const Value readers = mode & kReadByGroupAndOthers;
  // A file at 0644 with permissions 0600 has readers 0044, none of them granted, and drops to
  // 0600. With permissions 0640 only 0004 goes, leaving 0640. The unwanted bits are all set in the
  // mode, so subtracting them borrows nothing.
  if (const Value unwanted = readers - (readers & permissions)) os::chmod(path, mode - unwanted);
}

/// Runs `work` on a file; an empty path or a failure becomes one line in the log.
template <class Work>
void logging_failures(const char* activity, const Value& path, Work work) {
  if (!path) {
    logger::error("Empty file path provided");
    return;
  }
  py::try_except(work, [&](const Value& error) {
    logger::error(activity + py::to_text(path) + " failed with error " + py::to_text(error));
  });
}

}  // namespace

void write_data(const Value& path, const Value& data, const Value& permissions,
                const Value& access_mode) {
  // open() calls its opener with path and flags, and the partial adds the mode. That mode counts
  // only when the file is created, and the umask can narrow it further.
  const Value opener =
      py::load("functools", "partial")(py::global("os.open"), "mode"_kw = permissions);
  py::with(py::global("open")(path, access_mode, "opener"_kw = opener),
           [&](const Value& file) { file.call("write", data); });
}

void write_to_file(const Value& data, const Value& path, const Value& user, const Value& group,
                   const Value& permissions, const Value& access_mode) {
  // Looked up outside the guard, so an unknown user or group reaches the caller instead of the
  // log.
  const Owner owner = find_owner(user, group);
  logging_failures("Writing to file ", path, [&] {
    ensure_directory_of(path, owner);
    // Has to come before the write, or new content could be read under the file's old mode until
    // hand_over runs.
    shut_out_readers(path, permissions);
    write_data(path, data, permissions, access_mode);
    hand_over(path, owner, permissions);
  });
}

void delete_file(const Value& path) {
  logging_failures("Deleting file ", path, [&] { os::remove(path); });
}

void write_keys_to_path(const Value& public_key, const Value& public_key_path,
                        const Value& private_key, const Value& private_key_path) {
  // Goes through the published function for its Python defaults: the owner, and the mode of the
  // public key.
  constexpr py::Global write{"write_to_file"};
  write(public_key, public_key_path);
  write(private_key, private_key_path, "permissions"_kw = kPrivateKeyMode);
}

}  // namespace tarvo::util
