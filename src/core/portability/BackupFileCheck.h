#pragma once

#include "foundation/Json.h"
#include "portability/BackupFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::portability {

// What inspection found. Errors make a backup invalid; warnings do not. A numeric member that
// is not a safe integer is reported as -1.
struct BackupInspection
{
    bool valid = false;
    bool compatible = false;
    std::int64_t formatVersion = 0;
    std::int64_t schemaVersion = 0;
    std::string applicationVersion;
    std::int64_t createdAt = 0;
    BackupSummary summary;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;

    [[nodiscard]] Json toJson() const;
};

struct InspectionOptions
{
    std::int64_t sizeLimit = kDefaultBackupSizeLimit;
};

// An inspected backup together with its parsed document, which a restore goes on to use.
struct InspectedBackup
{
    BackupInspection inspection;
    Json document;
};

// Inspects a backup's bytes. Never writes anything and never fails: every problem is one of
// the result's errors.
InspectedBackup inspectBackup(std::string_view bytes, const InspectionOptions& options = {});

// The same for a file: its size is checked before it is read, so an oversized file is never
// loaded. A file that cannot be read gives the one error "The selected file could not be read.".
InspectedBackup inspectBackupFile(const std::filesystem::path& file,
                                  const InspectionOptions& options = {});

} // namespace qv::portability
