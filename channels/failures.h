#pragma once

// The kinds of failure that end a run through the failure report. The
// report prints the kind's name.

#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

// The kinds of failure, by which a reporter chooses its words.
enum class ExceptionKind { Unknown, InOutError, OutOfMemory };

class Exception {
public:
  Exception(std::string message, std::uint32_t position);
  virtual ~Exception() = default;

  virtual ExceptionKind Kind() const { return ExceptionKind::Unknown; }
  virtual std::string_view KindName() const;
  const std::string& Message() const { return message_; }
  // Where the failure was raised: an offset into the program's loaded image.
  std::uint32_t Position() const { return position_; }

private:
  std::string message_;
  std::uint32_t position_;
};

struct TextChannel;

class EInOutError : public Exception {
public:
  // `channel` is the one whose operation failed, where it is known.
  // The cause is what the system said of the failure.
  EInOutError(std::int32_t errorNumber, platform::FailureCause cause, std::uint32_t position,
              const TextChannel* channel);

  ExceptionKind Kind() const override { return ExceptionKind::InOutError; }
  std::string_view KindName() const override;
  std::int32_t ErrorNumber() const { return errorNumber_; }
  platform::FailureCause Cause() const { return cause_; }
  const TextChannel* Channel() const { return channel_; }

private:
  std::int32_t errorNumber_;
  platform::FailureCause cause_;
  const TextChannel* channel_;
};

class EOutOfMemory : public Exception {
public:
  explicit EOutOfMemory(std::uint32_t position);

  ExceptionKind Kind() const override { return ExceptionKind::OutOfMemory; }
  std::string_view KindName() const override;
};

// The text that the report shows for an I/O error number.
std::string IoErrorMessage(std::int32_t errorNumber);
