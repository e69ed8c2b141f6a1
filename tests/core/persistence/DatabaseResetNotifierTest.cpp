/*
 * Checks how one instance tells others that the database was replaced. Notifiers opened on the
 * same profile share a channel: publish() posts a message with a generation id, and the other
 * endpoints pass it to their subscribers. Delivery runs inline during the post, so the tests can
 * check the results on the next line without waiting.
 */
#include "persistence/DatabaseResetNotifier.h"

#include "platform/Channel.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace qv;
using namespace qv::persistence;

namespace {

// Each test gets its own channel scope, and delivery runs at once on the posting thread.
std::string uniqueProfile()
{
    // The hub is shared by the whole process, so two tests using one profile name would hear each
    // other's messages.
    static std::atomic<int> counter{0};
    return "reset-notifier-test-" + std::to_string(++counter);
}

std::shared_ptr<platform::ChannelEndpoint> openEndpoint(const std::string& profile)
{
    return platform::ChannelHub::instance().open(
        profile, std::string(kDatabaseResetChannel), [](std::function<void()> job) { job(); });
}

// Drives the fallback in newGenerationId(): each operation that can report failure does so. sha256
// has no error to return, so it gives a default digest.
class FailingCrypto final : public platform::Crypto
{
public:
    Result<platform::Bytes> randomBytes(std::size_t) override
    {
        return Error::of(ErrorCode::UNEXPECTED_FAILURE);
    }
    Result<std::string> randomUuid() override { return Error::of(ErrorCode::UNEXPECTED_FAILURE); }
    platform::Sha256Digest sha256(std::string_view) override { return {}; }
    Result<platform::Bytes>
    pbkdf2Sha256(std::string_view, const platform::Bytes&, std::uint32_t, std::size_t) override
    {
        return Error::of(ErrorCode::UNEXPECTED_FAILURE);
    }
    bool available() override { return false; }
};

} // namespace

TEST(DatabaseResetNotifier, a_replacement_reaches_other_instances_but_not_the_sender)
{
    const auto profile = uniqueProfile();
    DatabaseResetNotifier restoring(openEndpoint(profile));
    DatabaseResetNotifier other(openEndpoint(profile));
    std::vector<std::string> heardByOther;
    std::vector<std::string> heardBySender;
    auto unsubscribe = other.subscribe(
        [&](const DatabaseResetMessage& m) { heardByOther.push_back(m.generationId); });
    restoring.subscribe(
        [&](const DatabaseResetMessage& m) { heardBySender.push_back(m.generationId); });

    ASSERT_TRUE(restoring.publish({"gen-1"}).ok());
    EXPECT_EQ(heardByOther, std::vector<std::string>{"gen-1"});
    EXPECT_TRUE(heardBySender.empty());

    unsubscribe();
    // Publishing still succeeds after the only other listener has left, and the count stays at 1.
    ASSERT_TRUE(restoring.publish({"gen-2"}).ok());
    EXPECT_EQ(heardByOther.size(), 1U);

    EXPECT_FALSE(restoring.publish({""}).ok());
}

TEST(DatabaseResetNotifier, messages_of_any_other_shape_are_ignored)
{
    const auto profile = uniqueProfile();
    auto sender = openEndpoint(profile);
    DatabaseResetNotifier receiver(openEndpoint(profile));
    std::vector<std::string> heard;
    // The returned unsubscribe function is dropped, which does not end the subscription: this
    // listener still hears the last message below.
    receiver.subscribe([&](const DatabaseResetMessage& m) { heard.push_back(m.generationId); });

    // A valid message is an object with exactly two keys, the expected kind and a non-empty string
    // id. Each entry breaks one part of that, such as an extra key or a numeric id.
    const Json ignored[] = {
        Json{{"kind", "DATABASE_REPLACED"}, {"generationId", "g"}, {"extra", 1}},
        Json{{"kind", "DATABASE_REPLACED"}, {"generationId", ""}},
        Json{{"kind", "DATABASE_REPLACED"}, {"generationId", 7}},
        Json{{"kind", "DATABASE_RESTORED"}, {"generationId", "g"}},
        Json{{"kind", "DATABASE_REPLACED"}},
        Json{{"generationId", "g"}, {"other", "DATABASE_REPLACED"}},
        Json("DATABASE_REPLACED"),
        Json::array({"DATABASE_REPLACED", "g"}),
    };
    for (const auto& message : ignored)
        sender->post(message);
    EXPECT_TRUE(heard.empty());

    // A valid message gets through, so the silence above came from the filter and not from a dead
    // channel.
    sender->post(Json{{"generationId", "g-ok"}, {"kind", "DATABASE_REPLACED"}});
    EXPECT_EQ(heard, std::vector<std::string>{"g-ok"});
}

TEST(DatabaseResetNotifier, close_drops_every_listener_and_leaves_the_channel)
{
    const auto profile = uniqueProfile();
    DatabaseResetNotifier sender(openEndpoint(profile));
    DatabaseResetNotifier receiver(openEndpoint(profile));
    int heard = 0;
    receiver.subscribe([&](const DatabaseResetMessage&) { ++heard; });
    receiver.close();
    // Closing a second time must be harmless.
    receiver.close();
    ASSERT_TRUE(sender.publish({"gen-1"}).ok());
    EXPECT_EQ(heard, 0);
}

TEST(DatabaseResetNotifier, generation_ids_fall_back_to_the_clock_without_random_uuids)
{
    platform::FakeClock clock(1'234);
    platform::OpenSslCrypto crypto;
    // 36 is the length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(newGenerationId(crypto, clock).size(), 36U);
    FailingCrypto failing;
    EXPECT_EQ(newGenerationId(failing, clock), "generation-1234");
}
