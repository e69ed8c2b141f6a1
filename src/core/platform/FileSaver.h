#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// The outcome of one save, as the save confirmation shows it.
struct SaveOutcome
{
    // Where the file went (absent when no destination could be chosen).
    std::optional<std::filesystem::path> path;
    bool success = false;
    // The saved file's name; empty when the save has no path.
    std::string fileName;
    // "exports" when the file is in the exports folder, otherwise "Downloads"; empty without path.
    std::string folder;
};

// Saves files the user asked for into the exports folder next to the program, never
// overwriting: a taken name becomes "name (1).ext", "name (2).ext", ... The destination is
// reserved by creating it exclusively, so two saves of the same name at the same moment (in
// this process or another) cannot pick the same file. When the exports folder cannot be
// created the file goes to the fallback folder (the user's downloads) instead.
// Thread-safe: saves may run on any thread.
class FileSaver
{
public:
    FileSaver(std::filesystem::path exportsFolder, std::filesystem::path fallbackFolder);

    SaveOutcome save(std::string_view suggestedName, std::string_view content);

    // The most recent successful save, if any.
    [[nodiscard]] std::optional<std::filesystem::path> lastSavedFile() const;
    [[nodiscard]] const std::filesystem::path& exportsFolder() const { return m_exportsFolder; }

private:
    std::filesystem::path m_exportsFolder;
    std::filesystem::path m_fallbackFolder;
    mutable std::mutex m_lastSavedMutex;
    std::optional<std::filesystem::path> m_lastSaved;
};

// Makes a suggested name safe as a single file name on every platform: keeps only the last
// path component, replaces characters that are illegal or control characters with "_", strips
// trailing dots and spaces, defuses reserved device names (CON, NUL, COM1, ...) and caps the
// length. An empty result becomes "download".
std::string safeFileName(std::string_view suggestedName);

// "name (n).ext" for the n-th alternative of a taken name (n >= 1).
std::string numberedFileName(const std::string& name, int number);

// The confirmation payload as JSON text with members fileName, folder, success in that order,
// with every "</" written as "<\/" so the text is safe inside any markup that carries it.
std::string saveConfirmationPayload(const SaveOutcome& outcome);

} // namespace qv::platform
