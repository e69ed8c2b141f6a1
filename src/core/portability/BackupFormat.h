#pragma once

#include "foundation/Json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::portability {

inline constexpr std::string_view kBackupFormat = "QUORVEL_BACKUP";
inline constexpr std::int64_t kBackupFormatVersion = 1;
inline constexpr std::string_view kBackupMediaType = "application/json";
inline constexpr std::string_view kDigestAlgorithm = "SHA-256";
// The largest backup inspection accepts by default. Every backup this program can write stays
// below it (a five-year club is about 73 MB), and inspection and restore hold one parsed copy.
inline constexpr std::int64_t kDefaultBackupSizeLimit = 512LL * 1024 * 1024;

// How one record field is read from its column and written back.
enum class FieldKind
{
    Text,
    OptionalText,
    Integer,
    OptionalInteger,
    Boolean,
    // A 0/1 column written only when 1 (isDefault, autoStartPaused); restored as 0 when absent.
    TrueOnly,
    // JSON text holding an object (configuration).
    JsonObject,
    // JSON text holding any value (a pending proposal's payload).
    JsonValue,
    // Nullable JSON text validated by its owner (completeness, proposalEditing).
    OptionalJson,
    // The four PIN columns of a user as one object.
    PinVerifier
};

struct BackupField
{
    std::string_view name;
    std::string_view column;
    FieldKind kind;
};

// One payload section: the table it copies, its fields and the order of its records.
struct BackupSection
{
    std::string_view name;
    std::string_view table;
    bool required;
    std::vector<BackupField> fields;
    std::vector<std::string_view> orderBy; // columns
};

// Every section, in the order a restore inserts them (parents before children).
const std::vector<BackupSection>& backupSections();
const BackupSection* findBackupSection(std::string_view name);
// Every table a restore empties, children first.
const std::vector<std::string_view>& tablesInDeleteOrder();

// What a backup holds, as the screens and the CLI show it.
struct BackupSummary
{
    std::optional<std::string> organisationId;
    std::optional<std::string> organisationName;
    std::int64_t users = 0;
    std::int64_t players = 0;
    std::int64_t courts = 0;
    std::int64_t events = 0;
    std::int64_t games = 0;
    std::int64_t payments = 0;

    [[nodiscard]] Json toJson() const;
    friend bool operator==(const BackupSummary&, const BackupSummary&) = default;
};

// "quorvel-backup-20260314-193005.json" for a creation time in milliseconds since the epoch
// (UTC). A safety backup uses the prefix "quorvel-safety-backup-".
std::string backupFileName(std::int64_t createdAtMs, std::string_view prefix = "quorvel-backup-");

// Progress of a long operation: rows done of a total known in advance. Called on the thread
// that runs the operation; the total may be 0.
using BackupProgress = std::function<void(std::int64_t done, std::int64_t total)>;

} // namespace qv::portability
