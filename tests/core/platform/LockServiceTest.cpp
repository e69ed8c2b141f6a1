/*
 * Checks that a named lock in a profile directory has one holder at a time, both within a process
 * and between processes. An attempt has three outcomes: a lock, an empty optional when someone
 * else holds it, or an error when locking is not possible.
 */
#include "platform/LockService.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv::platform;

TEST(LockService, a_held_lock_is_refused_without_waiting_and_granted_after_release)
{
    qv::test::TempDirectory profile;
    LockService first(profile.path());
    LockService second(profile.path());

    auto held = first.tryAcquire("quorvel:desktop-storage-owner");
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->has_value());

    auto refused = second.tryAcquire("quorvel:desktop-storage-owner");
    // Being refused is a successful call with an empty optional, so both levels are checked.
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->has_value());

    // Other names and other profiles are independent.
    EXPECT_TRUE(second.tryAcquire("quorvel-database-maintenance")->has_value());
    qv::test::TempDirectory otherProfile;
    EXPECT_TRUE(
        LockService(otherProfile.path()).tryAcquire("quorvel:desktop-storage-owner")->has_value());

    held->value().release();
    EXPECT_TRUE(second.tryAcquire("quorvel:desktop-storage-owner")->has_value());
}

TEST(LockService, another_process_is_refused_while_the_lock_is_held)
{
    qv::test::TempDirectory profile;
    LockService service(profile.path());
    auto held = service.tryAcquire("quorvel:desktop-storage-owner");
    ASSERT_TRUE(held && held->has_value());

    // Tries the lock in a forked child and reports through the exit status: 0 for granted, 1
    // otherwise. The child leaves with _exit, so it skips the destructors and the test runner's
    // cleanup, which belong to the parent.
    auto childAnswer = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            LockService childService(profile.path());
            auto attempt = childService.tryAcquire("quorvel:desktop-storage-owner");
            ::_exit(attempt && attempt->has_value() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(childAnswer(), 1);
    held->value().release();
    EXPECT_EQ(childAnswer(), 0);
}

TEST(LockService, an_unusable_profile_directory_is_an_error_not_a_refusal)
{
    qv::test::TempDirectory profile;
    const auto blocker = profile / "file";
    {
        std::ofstream(blocker) << "x";
    }
    // The parent of this path is a regular file, so the directory cannot be created.
    LockService service(blocker / "nested");
    auto attempt = service.tryAcquire("quorvel:desktop-storage-owner");
    ASSERT_FALSE(attempt);
    EXPECT_EQ(attempt.error().code, qv::ErrorCode::OPFS_UNAVAILABLE);
}
