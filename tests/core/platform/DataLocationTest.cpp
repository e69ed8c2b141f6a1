#include "platform/DataLocation.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace qv::platform;

TEST(DataLocation, resolves_in_the_documented_order)
{
    qv::test::TempDirectory directory;
    const auto programDir = directory / "program";
    const auto perUser = directory / "home" / "quorvel";
    std::filesystem::create_directories(programDir);

    const auto resolve = [&](std::optional<std::string> environment) {
        return resolveDataLocation({std::move(environment), programDir, perUser});
    };

    // Nothing set: the per-user location, no data root.
    auto plain = resolve(std::nullopt);
    EXPECT_FALSE(plain.dataRoot);
    EXPECT_EQ(plain.profileDirectory, perUser / "webview");

    // A directory named "portable" counts as the marker; an empty variable counts as unset.
    std::filesystem::create_directory(programDir / "portable");
    for (const auto& environment : {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto portable = resolve(environment);
        EXPECT_TRUE(portable.portable);
        EXPECT_EQ(portable.dataRoot, programDir / "data");
        EXPECT_EQ(portable.profileDirectory, programDir / "data" / "webview");
    }

    // The variable wins over the marker and is used exactly as given, even when relative.
    auto explicitRoot = resolve("relative/root");
    EXPECT_FALSE(explicitRoot.portable);
    EXPECT_EQ(explicitRoot.dataRoot, std::filesystem::path("relative/root"));
    EXPECT_EQ(explicitRoot.profileDirectory, std::filesystem::path("relative/root/webview"));

    // "portable.txt" as a file works too.
    std::filesystem::remove(programDir / "portable");
    {
        std::ofstream(programDir / "portable.txt") << "";
    }
    EXPECT_TRUE(resolve(std::nullopt).portable);

    // Without a program directory there is no portable mode.
    EXPECT_FALSE(resolveDataLocation({std::nullopt, std::nullopt, perUser}).dataRoot);
}
