// An earlier json report read back, for the comparison with this run.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/RunSummary.h"

namespace tesrabench {

// A baseline that cannot be used; the runner prints the text and exits with status 2.
class EJsonError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The result records of a json report. Raises EJsonError naming the offset
// of a fault in the text, or the record whose fields cannot be used.
std::vector<TReportRecord> ReadReportRecords(const std::string& Json);

} // namespace tesrabench
