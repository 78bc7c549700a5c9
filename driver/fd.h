#pragma once
// An owned descriptor: closed when its owner goes, handed on by moving.
#include <utility>

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd(fd) {}
  Fd(Fd&& other) noexcept : fd(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }

  int Get() const { return fd; }
  bool Valid() const { return fd >= 0; }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd, -1); }
  // Closes the one held, keeping errno, and holds fd instead.
  void Reset(int to = -1);

 private:
  int fd = -1;
};

// A pipe whose two ends close on exec; false with errno set.
bool MakePipe(Fd* read, Fd* write);
// A copy of fd, above the standard three, that closes on exec; invalid
// with errno set when there is none to be had.
Fd Duplicate(int fd);
