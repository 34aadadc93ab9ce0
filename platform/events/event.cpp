#include "platform/events/event.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/registry/registry.h"
#include "platform/text/hex_text.h"

namespace cvd::events {
namespace {

using Clock = std::chrono::steady_clock;
using win32::SetLastError;

// A named event's file holds two bytes: '1' or '0' (signalled or not) and 'm' or 'a'
// (manual or automatic reset). Every open handle holds a shared flock on it; the last one
// to close removes the file. Changes of the state take an open-file-description lock.
constexpr off_t kStateOffset = 0;

std::filesystem::path EventFolder() { return reg::Registry::DefaultRoot() / "events"; }

// Windows names may hold nearly any character; the file name keeps letters, digits, '_', '-'
// and '.' and writes every other byte as %XX, so no name can leave the folder. A leading '.'
// is written as %2E too, so no name becomes "." or "..".
std::string FileNameFor(std::string_view name) {
  for (std::string_view prefix : {"Global\\", "Local\\"})
    if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  std::string file = PercentEncoded(name, "_-.");
  if (!file.empty() && file.front() == '.') file.replace(0, 1, "%2E");
  return file;
}

class StateLock {
 public:
  explicit StateLock(int fd) : fd_(fd) { apply(F_WRLCK); }
  ~StateLock() { apply(F_UNLCK); }

 private:
  void apply(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kStateOffset;
    lock.l_len = 2;
    while (fcntl(fd_, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
    }
  }
  int fd_;
};

bool SameFile(int fd, const std::filesystem::path& path) {
  struct stat open {
  }, named{};
  return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_ino == named.st_ino &&
         open.st_dev == named.st_dev;
}

}  // namespace

struct Event::Impl {
  // Unnamed events.
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled = false;
  bool manualReset = true;
  // Named events.
  int fd = -1;
  std::filesystem::path path;

  ~Impl() {
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) unlink(path.c_str());
    close(fd);
  }

  // Takes the signal when it is there: true when the event was signalled.
  bool take() {
    if (fd < 0) {
      if (!signalled) return false;
      if (!manualReset) signalled = false;
      return true;
    }
    StateLock lock(fd);
    char state[2] = {'0', 'm'};
    if (pread(fd, state, 2, kStateOffset) != 2 || state[0] != '1') return false;
    if (state[1] == 'a') pwrite(fd, "0", 1, kStateOffset);
    return true;
  }

  bool write(bool on) {
    StateLock lock(fd);
    return pwrite(fd, on ? "1" : "0", 1, kStateOffset) == 1;
  }
};

Event::Event() = default;
Event::~Event() = default;
Event::Event(Event&&) noexcept = default;
Event& Event::operator=(Event&&) noexcept = default;

namespace {

// Opens the named event's file with its shared hold, retrying when the last holder removed
// the file in between. With `create`, a missing event is made from initialState.
std::unique_ptr<Event::Impl> OpenNamed(std::string_view name, bool create, bool manualReset,
                                       bool initiallySet, bool* existed) {
  if (name.size() > 260) {
    SetLastError(win32::kErrorInvalidName);
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::create_directories(EventFolder(), ec);
  auto impl = std::make_unique<Event::Impl>();
  impl->path = EventFolder() / FileNameFor(name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open(impl->path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
      // Build the file aside and link it in place, so nobody sees it half written.
      std::string temp = impl->path.string() + ".new.XXXXXX";
      fd = mkostemp(temp.data(), O_CLOEXEC);
      if (fd < 0) break;
      const char state[2] = {initiallySet ? '1' : '0', manualReset ? 'm' : 'a'};
      flock(fd, LOCK_SH);
      bool linked =
          pwrite(fd, state, 2, kStateOffset) == 2 && link(temp.c_str(), impl->path.c_str()) == 0;
      unlink(temp.c_str());
      if (linked) {
        impl->fd = fd;
        *existed = false;
        return impl;
      }
      close(fd);
      continue;  // someone else made it first: open theirs
    }
    if (fd < 0) {
      SetLastError(errno == ENOENT ? win32::kErrorFileNotFound : win32::kErrorAccessDenied);
      return nullptr;
    }
    flock(fd, LOCK_SH);
    if (SameFile(fd, impl->path)) {
      impl->fd = fd;
      *existed = true;
      return impl;
    }
    close(fd);  // removed by its last holder meanwhile
  }
  SetLastError(win32::kErrorAccessDenied);
  return nullptr;
}

}  // namespace

Event Event::Create(bool manualReset, bool initiallySet, std::string_view name) {
  Event event;
  if (name.empty()) {
    event.impl_ = std::make_unique<Impl>();
    event.impl_->manualReset = manualReset;
    event.impl_->signalled = initiallySet;
    SetLastError(win32::kErrorSuccess);
    return event;
  }
  bool existed = false;
  event.impl_ = OpenNamed(name, true, manualReset, initiallySet, &existed);
  if (event.impl_) SetLastError(existed ? win32::kErrorAlreadyExists : win32::kErrorSuccess);
  return event;
}

Event Event::Open(std::string_view name) {
  Event event;
  bool existed = false;
  if (name.empty()) {
    SetLastError(win32::kErrorInvalidName);
    return event;
  }
  event.impl_ = OpenNamed(name, false, true, false, &existed);
  if (event.impl_) SetLastError(win32::kErrorSuccess);
  return event;
}

bool Event::set() {
  if (!impl_) return SetLastError(win32::kErrorInvalidHandle), false;
  if (impl_->fd >= 0) return impl_->write(true);
  {
    std::lock_guard lock(impl_->mutex);
    impl_->signalled = true;
  }
  impl_->changed.notify_all();
  return true;
}

bool Event::reset() {
  if (!impl_) return SetLastError(win32::kErrorInvalidHandle), false;
  if (impl_->fd >= 0) return impl_->write(false);
  std::lock_guard lock(impl_->mutex);
  impl_->signalled = false;
  return true;
}

long Event::wait(std::chrono::milliseconds timeout) {
  if (!impl_) return win32::kErrorInvalidHandle;
  bool forever = timeout == std::chrono::milliseconds::max();
  auto deadline = forever ? Clock::time_point::max() : Clock::now() + timeout;
  if (impl_->fd < 0) {
    std::unique_lock lock(impl_->mutex);
    auto ready = [&] { return impl_->take(); };
    if (forever)
      impl_->changed.wait(lock, ready);
    else if (!impl_->changed.wait_until(lock, deadline, ready))
      return win32::kWaitTimeout;
    return win32::kWaitObject0;
  }
  // A change of the file wakes the wait at once; the state is read again at least every
  // 200 ms in case a notification is missed.
  int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch >= 0) inotify_add_watch(watch, impl_->path.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
  long result = win32::kWaitTimeout;
  for (;;) {
    if (impl_->take()) {
      result = win32::kWaitObject0;
      break;
    }
    auto now = Clock::now();
    if (now >= deadline) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    int slice = int(std::min<long long>(left + 1, 200));
    if (watch >= 0) {
      pollfd pfd{watch, POLLIN, 0};
      if (poll(&pfd, 1, slice) > 0) {
        char drain[4096];
        while (read(watch, drain, sizeof drain) > 0) {
        }
      }
    } else {
      usleep(useconds_t(std::min(slice, 20)) * 1000);
    }
  }
  if (watch >= 0) close(watch);
  return result;
}

}  // namespace cvd::events
