#pragma once

// An output target in memory. It keeps the first bytes put (all of them
// unless told fewer), counts every byte, and throws where a writer refuses,
// so that a test can follow a writer far past what it keeps.

#include "channels/output_target.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class MemoryTarget : public OutputTarget {
public:
  explicit MemoryTarget(std::uint64_t kept = std::numeric_limits<std::uint64_t>::max())
      : kept_(kept) {}

  void Put(std::string_view bytes) override;
  void PutAt(std::uint64_t offset, std::string_view bytes) override;
  std::uint64_t Size() const override { return size_; }
  [[noreturn]] void Refuse(Fault reason) override;

  const std::string& Bytes() const { return bytes_; }

private:
  std::uint64_t kept_;
  std::uint64_t size_ = 0;
  std::string bytes_;
};
