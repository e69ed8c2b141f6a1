#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qv::platform {

// A store of text values under text keys. Reads and writes never fail loudly: a store that
// cannot be read behaves as empty, and a write that cannot be saved is dropped, because
// preferences must never stop the program.
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;
    [[nodiscard]] virtual std::optional<std::string> get(const std::string& key) const = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;
    virtual void remove(const std::string& key) = 0;
};

// Kept in memory only: the per-window sign-in session store, and tests.
class InMemoryKeyValueStore final : public KeyValueStore
{
public:
    [[nodiscard]] std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
};

// The lasting preferences store: a JSON object of key -> text in one file, loaded once and
// written through on every change (temporary file, then rename, so a crash leaves either the
// old or the new file). An unreadable file is set aside as "<name>.corrupt-<ms>" rather than
// overwritten, and the store starts empty.
class JsonFilePreferences final : public KeyValueStore
{
public:
    explicit JsonFilePreferences(std::filesystem::path file);

    [[nodiscard]] std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;

    [[nodiscard]] const std::filesystem::path& file() const { return m_file; }

private:
    void load();
    void save() const;

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
};

} // namespace qv::platform
