/*
 * Saves content under a cleaned-up name without replacing an existing file. A save runs in a fixed
 * order: safeFileName cleans the name, reserveName claims a free one by creating an empty file,
 * and writeReserved fills a temporary file and renames it over that claim. The exports folder is
 * tried first and the fallback folder second. The mutex guards just the path of the last
 * successful save, so file writing itself runs without the lock. saveConfirmationPayload then
 * turns an outcome into JSON text.
 */
#include "FileSaver.h"

#include "foundation/Json.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace qv::platform {
namespace {

// Leaves room for what is added later: 200 bytes, a "_" prefix, " (10000)" and ".part-" with a
// ten-digit process id come to 225, under the usual 255-byte limit for a file name.
constexpr std::size_t kMaxFileNameBytes = 200;
constexpr int kMaxAlternatives = 10000;

bool isReservedDeviceName(std::string stem)
{
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) {
        return static_cast<char>(std::toupper(c));
    });
    static const std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end())
        return true;
    // COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT"))
           && stem[3] >= '1' && stem[3] <= '9';
}

// Writes the content to a temporary file beside the destination and moves it over the
// reserved (empty) destination, so a reader never sees a half-written file.
bool writeReserved(const std::filesystem::path& destination, std::string_view content)
{
    // Being in the same folder keeps the rename within one file system, where it replaces the
    // destination in one step. Threads of this process share the process id, but each has reserved
    // a different destination, so their temporary names differ too.
    auto temporary = destination;
    temporary += ".part-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < content.size()) {
        // A write may accept fewer bytes than asked, so the loop continues from where the last one
        // stopped.
        const auto count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0) {
            // A signal interrupted the call before anything was written; trying again is enough.
            if (errno == EINTR)
                continue;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    // The data is flushed to disk before the rename, so the final name is not switched to content
    // that may still be unwritten.
    const bool ok = written == content.size() && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code error;
    if (ok)
        std::filesystem::rename(temporary, destination, error);
    // Only the temporary file is cleaned up here; the caller removes the empty reservation.
    if (!ok || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

// Creates the first free name in the folder exclusively; nullopt when none could be made.
std::optional<std::filesystem::path> reserveName(const std::filesystem::path& folder,
                                                 const std::string& name)
{
    for (int number = 0; number <= kMaxAlternatives; ++number) {
        const auto candidate = folder / (number == 0 ? name : numberedFileName(name, number));
        // O_EXCL makes the check and the creation one step, so of two savers racing for a name one
        // gets EEXIST and moves on to the next number.
        const int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Errors such as denied permission or a missing folder would meet the other numbers too,
        // so the search ends.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::string safeFileName(std::string_view suggestedName)
{
    // Both separators count on any platform: "../a/b.txt" and "a\b.txt" each give "b.txt", and a
    // name ending in a separator becomes empty.
    const auto lastSeparator = suggestedName.find_last_of("/\\");
    std::string name(lastSeparator == std::string_view::npos
                         ? suggestedName
                         : suggestedName.substr(lastSeparator + 1));
    for (char& c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and look like control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f
            || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            c = '_';
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.size() > kMaxFileNameBytes) {
        // Keep the extension; cut the stem on a UTF-8 character boundary.
        const std::string extension = std::filesystem::path(name).extension().string();
        // With ".txt" the stem may take 196 bytes. An extension over 100 bytes is dropped, and the
        // stem is then cut to 100.
        std::size_t cut = kMaxFileNameBytes - std::min(extension.size(), kMaxFileNameBytes / 2);
        // name[cut] is the first byte dropped. While it is a UTF-8 continuation byte the cut moves
        // back, so a character is dropped whole.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name = name.substr(0, cut) + (extension.size() <= kMaxFileNameBytes / 2 ? extension : "");
    }
    if (name.empty())
        return "download";
    // The stem ends at the first dot, so "con.tar.gz" is caught as well and becomes "_con.tar.gz".
    const std::string stem = name.substr(0, name.find('.'));
    if (isReservedDeviceName(stem))
        name.insert(0, "_");
    return name;
}

std::string numberedFileName(const std::string& name, int number)
{
    // Only the last extension is split off: "a.tar.gz" with 2 gives "a.tar (2).gz". A name like
    // ".profile" has no extension and gets the number at its end.
    const std::filesystem::path path(name);
    const std::string extension = path.extension().string();
    const std::string stem = name.substr(0, name.size() - extension.size());
    return stem + " (" + std::to_string(number) + ")" + extension;
}

FileSaver::FileSaver(std::filesystem::path exportsFolder, std::filesystem::path fallbackFolder)
    : m_exportsFolder(std::move(exportsFolder))
    , m_fallbackFolder(std::move(fallbackFolder))
{}

SaveOutcome FileSaver::save(std::string_view suggestedName, std::string_view content)
{
    const std::string name = safeFileName(suggestedName);
    std::error_code error;
    std::filesystem::create_directories(m_exportsFolder, error);
    std::optional<std::filesystem::path> destination;
    bool inExports = false;
    if (!error) {
        destination = reserveName(m_exportsFolder, name);
        inExports = destination.has_value();
    }
    // Also reached when the exports folder exists but no name could be reserved in it. The error
    // from creating the fallback folder needs no check, since reserving a name there fails if the
    // folder is missing.
    if (!destination) {
        std::filesystem::create_directories(m_fallbackFolder, error);
        destination = reserveName(m_fallbackFolder, name);
    }

    SaveOutcome outcome;
    if (!destination)
        return outcome;
    // The path stays set even if the write then fails, so callers must go by success. A failed
    // write is not retried in the fallback folder.
    outcome.path = destination;
    outcome.fileName = destination->filename().string();
    outcome.folder = inExports ? "exports" : "Downloads";
    outcome.success = writeReserved(*destination, content);
    if (outcome.success) {
        std::lock_guard lock(m_lastSavedMutex);
        m_lastSaved = destination;
    } else {
        // Gives the reserved name back, so that no empty file is left under it.
        std::filesystem::remove(*destination, error);
    }
    return outcome;
}

std::optional<std::filesystem::path> FileSaver::lastSavedFile() const
{
    std::lock_guard lock(m_lastSavedMutex);
    return m_lastSaved;
}

std::string saveConfirmationPayload(const SaveOutcome& outcome)
{
    // Written by hand to keep the member order fixed.
    const auto quote = [](const std::string& text) {
        // Dumping a string adds the quotes and escapes. Invalid UTF-8 is replaced because the
        // default handler would throw.
        return Json(text).dump(
            -1, ' ', false, Json::error_handler_t::replace); // lossy for bad UTF-8
    };
    std::string json = "{\"fileName\":" + quote(outcome.fileName)
                       + ",\"folder\":" + quote(outcome.folder)
                       + ",\"success\":" + (outcome.success ? "true" : "false") + "}";
    std::string escaped;
    escaped.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        escaped.push_back(json[i]);
        // JSON reads "\/" as a plain "/", so a parser still gets the original text.
        if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/')
            escaped.push_back('\\');
    }
    return escaped;
}

} // namespace qv::platform
