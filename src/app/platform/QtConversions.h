/*
 * Converts between Qt strings and standard strings or paths, with toQString() overloaded for
 * views, strings and C strings.
 */
#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::app {

// The one place where core text (UTF-8 std::string) and paths meet Qt types.
inline QString toQString(std::string_view text)
{
    // A view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString& text)
{
    return text.toStdString();
}

inline QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

// Without this overload a string literal would be ambiguous, as it converts equally well to
// string_view and std::string.
inline QString toQString(const char* text)
{
    return QString::fromUtf8(text);
}

inline QString pathToQString(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

inline std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

} // namespace qv::app
