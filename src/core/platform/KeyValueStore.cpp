/*
 * Keeps text values in a map under a mutex, either in memory alone or mirrored to a JSON file. The
 * file is read once, in the constructor; later reads are answered from the map, and changes update
 * the map first and then rewrite the whole file. If that rewrite fails, the new value still holds
 * for the life of the object while the file keeps the old one.
 */
#include "KeyValueStore.h"

#include "foundation/Json.h"
#include "platform/Clock.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace qv::platform {

std::optional<std::string> InMemoryKeyValueStore::get(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

void InMemoryKeyValueStore::set(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_values[key] = value;
}

void InMemoryKeyValueStore::remove(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    m_values.erase(key);
}

JsonFilePreferences::JsonFilePreferences(std::filesystem::path file)
    : m_file(std::move(file))
{
    // Runs without the mutex, as no other thread can reach the object during construction.
    load();
}

void JsonFilePreferences::load()
{
    std::error_code error;
    if (!std::filesystem::exists(m_file, error))
        return;
    std::ifstream input(m_file, std::ios::binary);
    std::stringstream content;
    content << input.rdbuf();
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // takes the set-aside path below. An empty file does the same.
    const Json parsed = Json::parse(content.str(), nullptr, false);
    bool valid = parsed.is_object();
    if (valid) {
        for (const auto& [key, value] : parsed.items()) {
            // Values that are not strings are skipped, so the next save drops them from the file.
            if (value.is_string())
                m_values[key] = value.get<std::string>();
        }
        return;
    }
    // Keep the unreadable file for whoever investigates; start empty.
    auto aside = m_file;
    aside += ".corrupt-" + std::to_string(SystemClock().nowMs());
    std::filesystem::rename(m_file, aside, error);
}

std::optional<std::string> JsonFilePreferences::get(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

void JsonFilePreferences::set(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_values[key] = value;
    save();
}

void JsonFilePreferences::remove(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    // Removing an absent key leaves the file untouched.
    if (m_values.erase(key) > 0)
        save();
}

// Callers hold m_mutex, which is not recursive, so this must not lock it again.
void JsonFilePreferences::save() const
{
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    Json document = Json::object();
    for (const auto& [key, value] : m_values)
        document[key] = value;
    auto temporary = m_file;
    temporary += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output << document.dump(2) << '\n';
        // Buffered output can fail late; flushing first lets the check below see it. The block
        // closes the stream before the rename.
        output.flush();
        if (!output)
            return;
    }
    std::filesystem::rename(temporary, m_file, error);
    if (error)
        std::filesystem::remove(temporary, error);
}

} // namespace qv::platform
