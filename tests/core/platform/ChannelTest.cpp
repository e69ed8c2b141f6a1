/*
 * Checks that a message posted on a channel reaches other endpoints with the same profile and
 * channel name, and neither the sender nor a closed endpoint. Each endpoint gets a dispatcher that
 * queues its deliveries in an Inbox, and nothing is delivered until the test drains that inbox.
 * This makes the gap between posting and delivery visible and lets a test close an endpoint in
 * between.
 */
#include "platform/Channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace qv;
using namespace qv::platform;

namespace {

// Collects deliveries for one endpoint and runs them when the test says so.
struct Inbox
{
    std::deque<std::function<void()>> pending;
    std::vector<Json> received;
    // The returned function captures this, so the Inbox must stay in place and outlive the
    // endpoint using it.
    Dispatcher dispatcher()
    {
        return [this](std::function<void()> job) { pending.push_back(std::move(job)); };
    }
    void drain()
    {
        while (!pending.empty()) {
            auto job = std::move(pending.front());
            // Removed before it runs, so a job may queue further jobs; the loop then runs those
            // too.
            pending.pop_front();
            job();
        }
    }
};

} // namespace

TEST(Channel, delivers_to_every_other_endpoint_but_never_to_the_sender)
{
    Inbox senderInbox, receiverInbox, otherProfileInbox;
    auto& hub = ChannelHub::instance();
    auto sender = hub.open("profile-a", "quorvel:changes", senderInbox.dispatcher());
    auto receiver = hub.open("profile-a", "quorvel:changes", receiverInbox.dispatcher());
    auto elsewhere = hub.open("profile-b", "quorvel:changes", otherProfileInbox.dispatcher());
    sender->setListener([&](const Json& m) { senderInbox.received.push_back(m); });
    receiver->setListener([&](const Json& m) { receiverInbox.received.push_back(m); });
    elsewhere->setListener([&](const Json& m) { otherProfileInbox.received.push_back(m); });

    sender->post({{"eventId", "e1"}, {"revision", 4}});
    sender->post({{"eventId", "e1"}, {"revision", 5}});
    EXPECT_TRUE(receiverInbox.received.empty()) << "delivery is asynchronous";
    // The sender's and the other profile's inboxes are drained as well, so a delivery wrongly
    // queued there would show up.
    senderInbox.drain();
    receiverInbox.drain();
    otherProfileInbox.drain();

    EXPECT_TRUE(senderInbox.received.empty());
    EXPECT_TRUE(otherProfileInbox.received.empty());
    ASSERT_EQ(receiverInbox.received.size(), 2U);
    EXPECT_EQ(receiverInbox.received[0].at("revision"), 4);
    EXPECT_EQ(receiverInbox.received[1].at("revision"), 5);

    sender->close();
    receiver->close();
    elsewhere->close();
}

TEST(Channel, nothing_reaches_an_endpoint_after_close)
{
    Inbox senderInbox, receiverInbox;
    auto& hub = ChannelHub::instance();
    auto sender = hub.open("profile-c", "quorvel:database-reset", senderInbox.dispatcher());
    auto receiver = hub.open("profile-c", "quorvel:database-reset", receiverInbox.dispatcher());
    receiver->setListener([&](const Json& m) { receiverInbox.received.push_back(m); });

    // g1 is posted while the receiver is open and g2 after it has closed; neither may arrive.
    sender->post({{"kind", "DATABASE_REPLACED"}, {"generationId", "g1"}});
    receiver->close(); // closed after posting but before the delivery ran
    sender->post({{"kind", "DATABASE_REPLACED"}, {"generationId", "g2"}});
    receiverInbox.drain();
    EXPECT_TRUE(receiverInbox.received.empty());
    sender->close();
}
