#pragma once
// The engine's one error type. Every failure the engine reports carries one of the error numbers
// below, so that the program's error trap can choose what the user sees, and a message that names
// the table, field or token at fault.

#include <stdexcept>
#include <string>

namespace velk::engine {

// Error numbers the engine raises. The program's error trap relies on these values.
enum ErrorCode : int {
  kFileNotFound = 1,
  kFileInUse = 3,
  kEndOfFile = 4,  // record is out of range
  kRecordOutOfRange = 5,
  kDataTypeMismatch = 9,
  kSyntaxError = 10,
  kInvalidArgument = 11,  // function argument value, type, or count is invalid
  kVariableNotFound = 12,
  kAliasNotFound = 13,
  kAliasInUse = 24,
  kNoOrder = 26,        // table has no index order set
  kTagNotFound = 1683,  // index tag is not found
  kNotATable = 15,
  kUnrecognizedKeyword = 36,
  kNumericOverflow = 39,
  kFileExists = 7,
  kFieldNotFound = 47,  // no fields found to process / field name not found
  kInvalidFieldName = 1716,
  kCannotUpdate = 111,       // cannot update the cursor: table is read-only
  kExclusiveRequired = 110,  // file must be opened exclusively
  kFieldNullNotAllowed = 1581,
  kTooManyFields = 1802,  // more fields than a table can hold
  kFieldWidthInvalid = 1719,
  kMemoFileMissing = 41,  // memo file is missing or invalid
  kAccessDenied = 1705,
  kIoError = 1104,  // error reading or writing a file
  // The engine's own number: a command stopped by the interrupt callback (Escape).
  kInterrupted = 4001,
  // The engine's own number: a bare field name that two or more tables of a SELECT hold.
  kAmbiguousField = 4002,
};

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message, int position = -1)
      : std::runtime_error(message), code_(code), position_(position) {}

  int code() const { return code_; }
  // Offset of the offending token in the command text, or -1 where there is none.
  int position() const { return position_; }

 private:
  int code_;
  int position_;
};

}  // namespace velk::engine
