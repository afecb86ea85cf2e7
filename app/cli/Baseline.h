// An earlier json report read back, for the comparison with this run.
#pragma once

#include <string>
#include <vector>

#include "app/cli/JsonReader.h"
#include "app/cli/RunSummary.h"

namespace tesrabench {

// The result records of a json report. Raises EJsonError.
std::vector<TReportRecord> ReadReportRecords(const std::string& Json);

} // namespace tesrabench
