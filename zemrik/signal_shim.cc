// Preloaded into zemrik by its tests: a signal arrives in the middle of
// writing the batch line, when the temporary file exists and holds half of it.
// ZEMRIK_TEST_SIGNAL names the signal; the caller's disposition is set to the
// default first (the test runner ignores SIGPIPE), or with
// ZEMRIK_TEST_SIGNAL_IGNORED to ignored, as nohup leaves it.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

int TestSignal() {
  const char* value = std::getenv("ZEMRIK_TEST_SIGNAL");
  return value ? std::atoi(value) : 0;
}

// No core files in the test's directory from the signals that dump one.
__attribute__((constructor)) void SetUp() {
  int signo = TestSignal();
  if (!signo) return;
  rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  signal(signo, std::getenv("ZEMRIK_TEST_SIGNAL_IGNORED") ? SIG_IGN : SIG_DFL);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  static const char kLine[] = "set zemrik=";
  int signo = TestSignal();
  if (fd <= 2 || !signo || size < sizeof kLine - 1 || std::memcmp(data, kLine, sizeof kLine - 1))
    return real(fd, data, size);
  ssize_t done = real(fd, data, size / 2);
  raise(signo);
  return done;  // a short write, when the signal is ignored
}
